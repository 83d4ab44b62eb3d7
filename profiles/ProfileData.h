#pragma once

// The settings of one device as the device section of its current profile file, with typed access for
// the device objects. Everything read comes from user-editable files: a member of the wrong type reads
// as missing (zero, false, empty), and a setter replaces it.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/lighting/LightTypes.h"
#include "profiles/JsonFile.h"

struct LightInfo {
    uint8_t selectItem = 0;
    uint8_t light = 0;
    uint8_t speed = 0;
    uint8_t fx = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    std::array<uint8_t, 3> extra{};  // travel with the record, never stored

    bool operator==(const LightInfo&) const = default;
};

// The light record as callers hand it over: word A = select item | light << 8 | speed << 16 | fx << 24,
// word B = multi-colour | red << 8 | green << 16 | blue << 24.
uint32_t LightWordA(const LightInfo& info);
uint32_t LightWordB(const LightInfo& info);
LightInfo LightInfoOf(uint32_t wordA, uint32_t wordB);

struct LightListEntry {
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t present = 0;

    bool operator==(const LightListEntry&) const = default;
};

struct LedEffect {
    uint8_t mode = 0;
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multiColor = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t time = 0;
    int32_t cycle = 0;

    bool operator==(const LedEffect&) const = default;
};

struct KeyAssignment {
    uint16_t slot = 0;
    std::array<uint8_t, 3> assignment{};
    uint16_t defaultSlot = 0;
    std::array<uint8_t, 3> defaultAssignment{};

    bool operator==(const KeyAssignment&) const = default;
};

struct DpiStage {
    uint8_t enabled = 0;
    uint8_t separateXY = 0;
    uint16_t dpiX = 0;
    uint16_t dpiY = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const DpiStage&) const = default;
};

struct CorrectEntry {
    uint8_t pixThresh = 0;
    uint8_t minSq = 0;
    uint8_t select = 0;
    std::string name;

    bool operator==(const CorrectEntry&) const = default;
};

// The three bytes of a key code as the files keep them: byte0<<16 | byte1<<8 | byte2.
int32_t PackAssignment(const std::array<uint8_t, 3>& bytes);
std::array<uint8_t, 3> UnpackAssignment(int64_t value);

class CBasicProfiledata {
  public:
    // Indexes beyond this in a file would make the tree grow without bound on a write.
    static constexpr int kMaxIndex = 255;

    CBasicProfiledata() = default;
    CBasicProfiledata(const CBasicProfiledata&) = default;
    CBasicProfiledata& operator=(const CBasicProfiledata&) = default;
    virtual ~CBasicProfiledata() = default;

    void SetProfilePath(const std::string& path);
    const std::string& GetProfilePath() const { return m_profilePath; }
    void SetDefaultProfilePath(const std::string& path);
    const std::string& GetDefaultProfilePath() const { return m_defaultProfilePath; }
    void SetLightConfigPath(const std::string& path) { m_lightConfigPath = path; }
    const std::string& GetLightConfigPath() const { return m_lightConfigPath; }
    void SetModelIndex(int index);
    int GetModelIndex() const { return m_modelIndex; }

    // The section of the profile file; when it has none, the default file's section is copied into it
    // and the file is written back (its other keys kept).
    Json::Value LoadProfile(const std::string& path);
    Json::Value LoadLightConfig(const std::string& path);
    const Json::Value& Section() const { return m_section; }

    // Save and SaveSection report whether the profile file now holds the section.
    virtual bool Save();
    virtual bool SaveSection(const Json::Value& section, const std::string& path);
    virtual bool WriteJson(const Json::Value& value, const std::string& path);

    LightInfo GetLightInfo();
    void SetLightInfo(uint32_t wordA, uint32_t wordB, const std::array<uint8_t, 3>& extra);
    std::vector<LightListEntry> GetLightList();
    // The steps of the selected custom light; its light file is looked up beside the light configuration.
    std::vector<LedEffect> GetLightEffects();
    // Which entry of the light configuration a selected light item plays: item - base in the
    // configuration's list of `configModel` (the list its names are shown from), instead of item in the
    // list of the profile's own model index.
    void SetCustomLightIndexing(int configModel, int base);
    std::vector<KeyAssignment> GetKeyList();
    void SetKeyList(const std::vector<KeyAssignment>& list);

  protected:
    std::string m_profilePath;
    std::string m_defaultProfilePath;
    int32_t m_customLightBase = 0;
    int32_t m_lightConfigModel = -1;  // -1: the profile's model index
    LightInfo m_currentLightInfo;
    LightInfo m_fallbackLightInfo;
    std::vector<LightListEntry> m_lightList;
    Json::Value m_section;
    CJsonFile m_file;
    std::string m_lightConfigPath;
    std::vector<LedEffect> m_lightEffects;
    Json::Value m_lightConfig;
    std::vector<KeyAssignment> m_keyList;
    int32_t m_modelIndex = 0;

  private:
    // The file tree of the last successful save, reused while the file on disk still holds exactly the
    // text written then: a save on every slider release then parses nothing, and a change by anyone
    // else (the profile store, an editor) is always seen.
    struct SavedFile {
        std::string path;
        std::string text;
        Json::Value tree;
    };
    SavedFile m_saved;
};

class CMouseProfiledata : public CBasicProfiledata {
  public:
    std::vector<DpiStage> GetDpiStages();
    void SetDpiStages(const std::vector<DpiStage>& stages);
    int GetActiveDpiStage() const { return m_activeDpiStage; }
    void SetActiveDpiStage(int stage);
    std::array<int32_t, 3> GetMouseSystem();
    void SetMouseSystem(int32_t w1, int32_t w2, int32_t w3);
    std::vector<CorrectEntry> GetCorrectInfo();

  private:
    std::vector<DpiStage> m_dpiStages;
    int32_t m_activeDpiStage = 0;
    std::array<int32_t, 3> m_system{};
    std::vector<CorrectEntry> m_correctInfo;
};

class CKeyboardProfiledata : public CBasicProfiledata {
  public:
    std::array<int32_t, 3> GetKeyboardSystem();
    void SetKeyboardSystem(int32_t w1, int32_t w2, int32_t w3);
    std::vector<lighting::CustomLightColour> GetCustomLightColors(int group, int count);
    void SetCustomLightColors(const std::vector<lighting::CustomLightColour>& colours, int group);
    int GetCustomLightGroup();
    void SetCustomLightGroup(int group);

  private:
    std::array<int32_t, 3> m_system{};
    std::vector<lighting::CustomLightColour> m_customColours;
    int32_t m_customGroup = 0;
};

class CDe6533Profiledata : public CBasicProfiledata {
  public:
    static constexpr int kCustomEqType = 13;
    static constexpr size_t kBands = 10;

    // In the order of the "SystemSetStages" keys.
    std::array<int32_t, 8> GetSystemSetStages();
    void SetSystemSetStages(const std::array<int32_t, 8>& values);
    std::vector<int32_t> GetEqValues(int eqType);
    void SetEqValues(int eqType, const std::vector<int32_t>& values);
    std::vector<std::string> GetCustomEqNames() const;
    void SetCustomEqNames(const std::vector<std::string>& names);
    std::vector<int32_t> GetCustomEqValues(int number);
    void SetCustomEqValues(int number, const std::vector<int32_t>& values);

    // The "EQHzValueInfo" slot of an EQ type; -1 for the custom EQ.
    static int EqSlot(int eqType);

  private:
    std::array<int32_t, 8> m_systemSet{};
    std::vector<std::string> m_customEqNames;
};
