/*
 * Holds one device's section of a profile file, the element of its "Device" array at the model
 * index, in m_section, and gives typed reads and writes of it. LoadProfile fills m_section,
 * copying it from the default profile file when the profile lacks it. Most getters read m_section
 * and keep their result in a member, and the data setters change m_section in memory. The file
 * changes again only through Save or SaveSection, which put the section back at the model index
 * and keep the file's other keys. The three derived classes read and write their own keys of the
 * same m_section, and the light effects also use the configuration from LoadLightConfig and a
 * .light file beside it.
 */
#include "profiles/ProfileData.h"

#include <algorithm>

#include "device/lighting/CustomLightColors.h"
#include "profiles/JsonRead.h"

using profiles::BoolOf;
using profiles::ByteOf;
using profiles::Element;
using profiles::IntOf;
using profiles::Member;
using profiles::WordOf;
using profiles::WritableElement;
using profiles::WritableMember;

namespace {

// The folder part of a path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
    // Only '/' counts as a separator: "cfg/lights.json" gives "cfg/", keeping the slash so that a
    // file name can be appended directly, as GetLightEffects does.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Low and High split a 32-bit word into its 16-bit halves, and Pack rebuilds it with low in bits
// 0–15 and high in bits 16–31: Pack(400, 10) is 0x000A0190 (655760), and Low and High of that give
// 400 and 10 back. The unsigned casts treat a negative word as a plain bit pattern.
uint16_t Low(int32_t word) {
    return static_cast<uint16_t>(static_cast<uint32_t>(word) & 0xFFFFu);
}
uint16_t High(int32_t word) {
    return static_cast<uint16_t>(static_cast<uint32_t>(word) >> 16);
}
int32_t Pack(uint16_t low, uint16_t high) {
    return static_cast<int32_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

// What a profile file must be for its other keys to survive a rewrite: an object whose "Device" is an
// array or missing.
bool IsProfile(const Json::Value& file) {
    const Json::Value& device = Member(file, "Device");
    return file.isObject() && (device.isNull() || device.isArray());
}

}  // namespace

// Byte 0 goes to bits 16–23, byte 1 to bits 8–15 and byte 2 to bits 0–7, so {0x12, 0x34, 0x56}
// packs to 0x123456 and the result never exceeds 0xFFFFFF.
int32_t PackAssignment(const std::array<uint8_t, 3>& bytes) {
    return (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
}

// Each byte is masked out separately, so bits above 23 are dropped: 0x7F123456 unpacks to {0x12,
// 0x34, 0x56}, and a negative value gives the low three bytes of its two's-complement form.
std::array<uint8_t, 3> UnpackAssignment(int64_t value) {
    return {static_cast<uint8_t>((value >> 16) & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
            static_cast<uint8_t>(value & 0xFF)};
}

void CBasicProfiledata::SetProfilePath(const std::string& path) {
    // An empty path is ignored here and in SetDefaultProfilePath, so the earlier path stays in
    // use.
    if (!path.empty()) {
        m_profilePath = path;
    }
}

void CBasicProfiledata::SetDefaultProfilePath(const std::string& path) {
    if (!path.empty()) {
        m_defaultProfilePath = path;
    }
}

void CBasicProfiledata::SetModelIndex(int index) {
    // Clamped to 0..kMaxIndex: -3 becomes 0 and 300 becomes 255, so a write through the model
    // index never makes "Device" longer than 256 elements.
    m_modelIndex = std::clamp(index, 0, kMaxIndex);
}

Json::Value CBasicProfiledata::LoadProfile(const std::string& path) {
    // A missing file, a missing "Device" or a missing element at the model index all give a null
    // section here.
    Json::Value file = m_file.ReadJsonFile(path);
    const auto model = static_cast<size_t>(m_modelIndex);
    m_section = Element(Member(file, "Device"), model);
    if (m_section.isNull()) {
        // The default profile is read only in this case. The section returned is the default's
        // even when the write below does not happen.
        const Json::Value defaults = m_file.ReadJsonFile(m_defaultProfilePath);
        m_section = Element(Member(defaults, "Device"), model);
        // Without defaults there is nothing to add: the file is left alone rather than given a null.
        if (!m_section.isNull() && m_file.KeepUnreadable(path, IsProfile(file))) {
            // The section taken from the defaults goes to the model index of the file's "Device",
            // which is created as an array when the file lacks one.
            WritableElement(WritableMember(file, "Device", Json::arrayValue), model) = m_section;
            WriteJson(file, path);
        }
    }
    return m_section;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::string& path) {
    // The configuration is kept whole; GetLightEffects later indexes into its "LightInfo" member.
    m_lightConfig = m_file.ReadJsonFile(path);
    return m_lightConfig;
}

bool CBasicProfiledata::Save() {
    // Writes the current m_section to the path given by SetProfilePath, which need not be the path
    // that LoadProfile read.
    return SaveSection(m_section, m_profilePath);
}

bool CBasicProfiledata::SaveSection(const Json::Value& section, const std::string& path) {
    // With no path set there is nowhere to save.
    if (path.empty()) {
        return false;
    }
    Json::Value file;
    // The cached tree is reused only when the file still holds, byte for byte, the text read back
    // after the last save to this same path; otherwise the file is parsed again.
    const bool unchanged =
        m_saved.path == path && !m_saved.text.empty() && m_file.ReadTextFile(path) == m_saved.text;
    if (unchanged) {
        // The tree is moved out, so the cache holds nothing from here on; m_saved is reset just
        // below in either case.
        file = std::move(m_saved.tree);
    } else {
        file = m_file.ReadJsonFile(path);
        // A false result from KeepUnreadable ends the save before anything is written over the
        // file.
        if (!m_file.KeepUnreadable(path, IsProfile(file))) {
            return false;
        }
    }
    // Cleared before writing, so a failed write leaves no cache that a later save could reuse
    // against a file in an unknown state.
    m_saved = {};
    // Only the model-index element of "Device" is replaced; the other elements and top-level keys
    // are written back as they were read.
    WritableElement(WritableMember(file, "Device", Json::arrayValue), static_cast<size_t>(m_modelIndex)) =
        section;
    if (!WriteJson(file, path)) {
        return false;
    }
    // The text is read back from disk, so the next comparison in SaveSection is against exactly
    // what the writer stored; an empty read leaves the cache unset.
    m_saved.text = m_file.ReadTextFile(path);
    if (!m_saved.text.empty()) {
        m_saved.path = path;
        m_saved.tree = std::move(file);
    }
    return true;
}

bool CBasicProfiledata::WriteJson(const Json::Value& value, const std::string& path) {
    // WriteJsonFile reports success as 0.
    return m_file.WriteJsonFile(value, path) == 0;
}

LightInfo CBasicProfiledata::GetLightInfo() {
    // With no "LightInfo" in the section, the fallback record is returned and becomes the current
    // one. On the read path below, extra stays zero because it is never stored.
    const Json::Value& info = Member(m_section, "LightInfo");
    if (info.isNull()) {
        m_currentLightInfo = m_fallbackLightInfo;
        return m_currentLightInfo;
    }
    LightInfo r;
    r.selectItem = ByteOf(info, "SelectItem");
    r.light = ByteOf(info, "Light");
    r.speed = ByteOf(info, "Speed");
    // MultiColor is read as a boolean and kept as 0 or 1.
    r.multiColor = BoolOf(info, "MultiColor") ? 1 : 0;
    r.red = ByteOf(info, "Red");
    r.green = ByteOf(info, "Green");
    r.blue = ByteOf(info, "Blue");
    r.fx = ByteOf(info, "Fx");
    // The record read also becomes m_currentLightInfo, whose selectItem GetLightEffects uses.
    m_currentLightInfo = r;
    return r;
}

uint32_t LightWordA(const LightInfo& info) {
    // Example: selectItem 2, light 3, speed 4 and fx 5 give 0x05040302. The top byte is cast to
    // uint32_t first because a uint8_t promotes to int, where a value of 128 or more shifted by 24
    // would not fit; LightWordB does the same for blue.
    return info.selectItem | info.light << 8 | info.speed << 16 | static_cast<uint32_t>(info.fx) << 24;
}

uint32_t LightWordB(const LightInfo& info) {
    return info.multiColor | info.red << 8 | info.green << 16 | static_cast<uint32_t>(info.blue) << 24;
}

// The inverse of LightWordA and LightWordB: 0x05040302 as word A gives selectItem 2, light 3,
// speed 4 and fx 5, and extra stays zero.
LightInfo LightInfoOf(uint32_t wordA, uint32_t wordB) {
    LightInfo info;
    info.selectItem = static_cast<uint8_t>(wordA);
    info.light = static_cast<uint8_t>(wordA >> 8);
    info.speed = static_cast<uint8_t>(wordA >> 16);
    info.fx = static_cast<uint8_t>(wordA >> 24);
    info.multiColor = static_cast<uint8_t>(wordB);
    info.red = static_cast<uint8_t>(wordB >> 8);
    info.green = static_cast<uint8_t>(wordB >> 16);
    info.blue = static_cast<uint8_t>(wordB >> 24);
    return info;
}

void CBasicProfiledata::SetLightInfo(uint32_t wordA, uint32_t wordB, const std::array<uint8_t, 3>& extra) {
    // The whole record is replaced, extra included, but extra stays in memory only. The stored
    // object gets the eight byte fields, so any other keys the old "LightInfo" had are dropped.
    m_currentLightInfo = LightInfoOf(wordA, wordB);
    LightInfo& r = m_currentLightInfo;
    r.extra = extra;
    Json::Value o(Json::objectValue);
    o["SelectItem"] = r.selectItem;
    o["Light"] = r.light;
    o["Speed"] = r.speed;
    o["MultiColor"] = r.multiColor;
    o["Red"] = r.red;
    o["Green"] = r.green;
    o["Blue"] = r.blue;
    o["Fx"] = r.fx;
    profiles::AsObject(m_section)["LightInfo"] = o;
}

std::vector<LightListEntry> CBasicProfiledata::GetLightList() {
    std::vector<LightListEntry> list;
    const Json::Value& array = Member(m_section, "LightList");
    if (array.isArray()) {
        // There is one result entry per array element, so positions match the file. A null element
        // stays an all-zero entry with present 0, while any other element gets present 1 even if
        // all its fields read as zero.
        list.resize(array.size());
        for (Json::ArrayIndex i = 0; i < array.size(); ++i) {
            const Json::Value& e = array[i];
            if (e.isNull()) {
                continue;
            }
            list[i] = {ByteOf(e, "LEDREGMode"),
                       ByteOf(e, "LEDBrightness"),
                       ByteOf(e, "LEDSpeed"),
                       static_cast<uint8_t>(BoolOf(e, "LEDDirection") ? 1 : 0),
                       static_cast<uint8_t>(BoolOf(e, "LEDMultiColor") ? 1 : 0),
                       ByteOf(e, "red"),
                       ByteOf(e, "green"),
                       ByteOf(e, "blue"),
                       1};
        }
    }
    m_lightList = list;
    return list;
}

std::vector<LedEffect> CBasicProfiledata::GetLightEffects() {
    std::vector<LedEffect> effects;
    // The light item counts from m_customLightBase: with base 20, selectItem 22 picks entry 2,
    // while selectItem 19 gives -1 and no effects.
    const int item = static_cast<int>(m_currentLightInfo.selectItem) - m_customLightBase;
    if (!m_lightConfig.isNull() && item >= 0) {
        // The configuration's "LightInfo" list is picked by m_lightConfigModel when it is 0 or
        // more, and otherwise by the profile's model index. A missing level anywhere gives null,
        // and the identifier then reads as empty.
        const Json::Value& entry =
            Element(Element(Member(m_lightConfig, "LightInfo"),
                            static_cast<size_t>(m_lightConfigModel >= 0 ? m_lightConfigModel : m_modelIndex)),
                    static_cast<size_t>(item));
        const std::string guid = profiles::TextOf(entry, "Guid");
        // The identifier names a file in the folder of the light configuration, and nothing outside it.
        if (profiles::IsPlainName(guid)) {
            // For configuration path "cfg/light.json" and identifier "abc", this reads
            // "cfg/abc.light".
            const Json::Value light = m_file.ReadJsonFile(FolderOf(m_lightConfigPath) + guid + ".light");
            const Json::Value& steps = Member(light, "LEDEffectList");
            if (steps.isArray()) {
                effects.reserve(steps.size());
                for (const Json::Value& s : steps) {
                    // A step's fields are read as bytes, and "Time" and "Cyle" as 32-bit values;
                    // missing members give zeros.
                    effects.push_back({ByteOf(s, "LEDREGMode"), ByteOf(s, "LEDBrightness"),
                                       ByteOf(s, "LEDSpeed"), ByteOf(s, "LEDDirection"),
                                       ByteOf(s, "LEDMultiColor"), ByteOf(s, "red"), ByteOf(s, "green"),
                                       ByteOf(s, "blue"), static_cast<int32_t>(IntOf(s, "Time")),
                                       static_cast<int32_t>(IntOf(s, "Cyle"))});
                }
            }
        }
    }
    // When any check fails, the cached effects become empty rather than keeping the previous list.
    m_lightEffects = effects;
    return effects;
}

void CBasicProfiledata::SetCustomLightIndexing(int configModel, int base) {
    // Stored as given; a configModel below 0 makes GetLightEffects use the profile's model index.
    m_lightConfigModel = configModel;
    m_customLightBase = base;
}

std::vector<KeyAssignment> CBasicProfiledata::GetKeyList() {
    std::vector<KeyAssignment> list;
    const Json::Value& keys = Member(m_section, "KeyList");
    if (keys.isArray()) {
        // Slots are 16-bit: a longer list from a file cannot be addressed anyway.
        const Json::ArrayIndex n = std::min<Json::ArrayIndex>(keys.size(), 0x10000);
        list.reserve(n);
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            // Slot and default slot are both the entry's position in the array, so slots run
            // 0..65535 with no repeats.
            const auto slot = static_cast<uint16_t>(i);
            // A missing member unpacks to {0, 0, 0}.
            list.push_back({slot, UnpackAssignment(IntOf(keys[i], "Assignment")), slot,
                            UnpackAssignment(IntOf(keys[i], "DefaultAssignment"))});
        }
    }
    m_keyList = list;
    return list;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyAssignment>& list) {
    m_keyList = list;
    // Only "Assignment" is written, at matching positions. "DefaultAssignment" and any elements
    // past the end of the list stay as they were in the section.
    Json::Value& keys = WritableMember(m_section, "KeyList", Json::arrayValue);
    for (size_t i = 0; i < list.size(); ++i) {
        profiles::AsObject(keys[static_cast<Json::ArrayIndex>(i)])["Assignment"] =
            PackAssignment(list[i].assignment);
    }
}

// ---- mouse

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
    // When "DPIStages" is not an object, nothing is read, and the stages and active index cached
    // by earlier calls are returned unchanged.
    const Json::Value& dpi = Member(m_section, "DPIStages");
    if (dpi.isObject()) {
        // The object's own "StageActive" is the active stage index; each stage also has its own
        // "StageActive" byte.
        m_activeDpiStage = static_cast<int32_t>(IntOf(dpi, "StageActive"));
        const Json::Value& stages = Member(dpi, "StageDPIs");
        if (stages.isArray()) {
            // At most kMaxIndex + 1 (256) stages are taken, each replacing the cached stage at its
            // position. Cached stages past the file's count keep their earlier values, so the
            // result can be longer than the file's list.
            for (Json::ArrayIndex i = 0; i < stages.size() && i <= kMaxIndex; ++i) {
                const Json::Value& s = stages[i];
                const DpiStage stage{ByteOf(s, "StageActive"), ByteOf(s, "StageXY"),
                                     WordOf(s, "StageDPIX"),   WordOf(s, "StageDPIY"),
                                     ByteOf(s, "StageColorR"), ByteOf(s, "StageColorG"),
                                     ByteOf(s, "StageColorB")};
                if (i < m_dpiStages.size()) {
                    m_dpiStages[i] = stage;
                } else {
                    m_dpiStages.push_back(stage);
                }
            }
        }
    }
    return m_dpiStages;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
    // Written element by element: file elements past stages.size() stay in the section, while the
    // cache now holds only the given stages.
    m_dpiStages = stages;
    Json::Value& list = WritableMember(WritableMember(m_section, "DPIStages", Json::objectValue), "StageDPIs",
                                       Json::arrayValue);
    for (size_t i = 0; i < stages.size(); ++i) {
        Json::Value& o = profiles::AsObject(list[static_cast<Json::ArrayIndex>(i)]);
        o["StageActive"] = stages[i].enabled;
        o["StageXY"] = stages[i].separateXY;
        o["StageDPIX"] = stages[i].dpiX;
        o["StageDPIY"] = stages[i].dpiY;
        o["StageColorR"] = stages[i].red;
        o["StageColorG"] = stages[i].green;
        o["StageColorB"] = stages[i].blue;
    }
}

void CMouseProfiledata::SetActiveDpiStage(int stage) {
    m_activeDpiStage = stage;
    // Written into "DPIStages" beside "StageDPIs", and the object is created if the section lacks
    // it.
    WritableMember(m_section, "DPIStages", Json::objectValue)["StageActive"] = stage;
}

std::array<int32_t, 3> CMouseProfiledata::GetMouseSystem() {
    const Json::Value& sys = Member(m_section, "SystemStages");
    if (!sys.isObject()) {
        // Without "SystemStages" all three words are zero, even when "ReportStages" is present.
        m_system = {};
        return m_system;
    }
    const Json::Value& report = Member(m_section, "ReportStages");
    // Each word packs two 16-bit values with the first in the low half. The high half of word 3
    // comes from "ReportStages" rather than "SystemStages".
    m_system = {Pack(WordOf(sys, "DoubleClickTime"), WordOf(sys, "MouseSpeed")),
                Pack(WordOf(sys, "PointerPrecision"), WordOf(sys, "ScorllPage")),
                Pack(WordOf(sys, "WheelScorlllinse"), WordOf(report, "StageActive"))};
    return m_system;
}

void CMouseProfiledata::SetMouseSystem(int32_t w1, int32_t w2, int32_t w3) {
    m_system = {w1, w2, w3};
    Json::Value& sys = WritableMember(m_section, "SystemStages", Json::objectValue);
    // The reverse of GetMouseSystem: each word is split into its halves, and the high half of word
    // 3 goes to "ReportStages".
    sys["DoubleClickTime"] = Low(w1);
    sys["MouseSpeed"] = High(w1);
    sys["PointerPrecision"] = Low(w2);
    sys["ScorllPage"] = High(w2);
    sys["WheelScorlllinse"] = Low(w3);
    WritableMember(m_section, "ReportStages", Json::objectValue)["StageActive"] = High(w3);
}

std::vector<CorrectEntry> CMouseProfiledata::GetCorrectInfo() {
    std::vector<CorrectEntry> list;
    const Json::Value& info = Member(m_section, "CorrectInfo");
    if (info.isArray()) {
        for (const Json::Value& e : info) {
            // Every element gives an entry, in file order; one with missing members gives zeros
            // and an empty name.
            list.push_back({ByteOf(e, "CorrectPixThresh"), ByteOf(e, "CorrectMinSq"),
                            ByteOf(e, "CorrectSelect"), profiles::TextOf(e, "CorrectName")});
        }
    }
    m_correctInfo = list;
    return list;
}

// ---- keyboard

std::array<int32_t, 3> CKeyboardProfiledata::GetKeyboardSystem() {
    const Json::Value& sys = Member(m_section, "SystemStages");
    if (!sys.isObject()) {
        m_system = {};
        return m_system;
    }
    // Packed as for the mouse, low half first: Repeat 30 and RepeatDelay 2 give 0x0002001E.
    m_system = {Pack(WordOf(sys, "Repeat"), WordOf(sys, "RepeatDelay")),
                Pack(WordOf(sys, "Key6Flag"), WordOf(sys, "PollingRate")),
                Pack(WordOf(sys, "WFlag"), WordOf(sys, "WinFlag"))};
    return m_system;
}

void CKeyboardProfiledata::SetKeyboardSystem(int32_t w1, int32_t w2, int32_t w3) {
    m_system = {w1, w2, w3};
    Json::Value& sys = WritableMember(m_section, "SystemStages", Json::objectValue);
    sys["Repeat"] = Low(w1);
    sys["RepeatDelay"] = High(w1);
    sys["Key6Flag"] = Low(w2);
    sys["PollingRate"] = High(w2);
    sys["WFlag"] = Low(w3);
    sys["WinFlag"] = High(w3);
}

std::vector<lighting::CustomLightColour> CKeyboardProfiledata::GetCustomLightColors(int group, int count) {
    // AsObject is applied first, here and in the two setters below, so that the lighting helpers
    // receive the section as an object.
    profiles::AsObject(m_section);
    m_customColours = lighting::GetCustomLightColors(m_section, group, count);
    return m_customColours;
}

void CKeyboardProfiledata::SetCustomLightColors(const std::vector<lighting::CustomLightColour>& colours,
                                                int group) {
    m_customColours = colours;
    profiles::AsObject(m_section);
    lighting::SetCustomLightColors(m_section, colours, group);
}

int CKeyboardProfiledata::GetCustomLightGroup() {
    m_customGroup = lighting::GetCustomLightGroup(m_section);
    return m_customGroup;
}

void CKeyboardProfiledata::SetCustomLightGroup(int group) {
    m_customGroup = group;
    profiles::AsObject(m_section);
    lighting::SetCustomLightGroup(m_section, group);
}

// ---- headset

namespace {

// Each key's position is its index in the eight-value array of GetSystemSetStages and
// SetSystemSetStages.
constexpr std::array<const char*, 8> kSystemSetKeys = {"MagicEnable",        "MagicType",      "EqType",
                                                       "CustomEqSeletIndex", "MicInSelect",    "MicInValue",
                                                       "MicMoniterSelect",   "MicMoniterValue"};

// Ten band values of one curve; a missing curve is written as zeros (as the device objects expect).
std::vector<int32_t> ReadCurve(Json::Value& section, const char* key, int index) {
    // Reading here also writes. When the element at index is not an array, a ten-band curve of
    // zeros is put there, and operator[] lengthens the array under key up to index if needed.
    std::vector<int32_t> values(CDe6533Profiledata::kBands, 0);
    Json::Value& curves = WritableMember(section, key, Json::arrayValue);
    Json::Value& curve = curves[static_cast<Json::ArrayIndex>(index)];
    if (!curve.isArray()) {
        curve = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex band = 0; band < CDe6533Profiledata::kBands; ++band) {
            curve[band]["value"] = 0;
        }
        return values;
    }
    for (Json::ArrayIndex band = 0; band < CDe6533Profiledata::kBands; ++band) {
        // A band that is missing or not a number reads as 0, and bands past kBands are ignored.
        values[band] = static_cast<int32_t>(IntOf(Element(curve, band), "value"));
    }
    return values;
}

void WriteCurve(Json::Value& section, const char* key, int index, const std::vector<int32_t>& values) {
    Json::Value& curve =
        WritableElement(WritableMember(section, key, Json::arrayValue), static_cast<size_t>(index));
    // At most kBands values are written; when fewer are given, the later bands keep what the
    // section had.
    for (size_t band = 0; band < CDe6533Profiledata::kBands && band < values.size(); ++band) {
        profiles::AsObject(WritableElement(curve, band))["value"] = values[band];
    }
}

}  // namespace

int CDe6533Profiledata::EqSlot(int eqType) {
    // Type 13 has no slot, types 1 to 12 map to themselves, and anything else maps to 1: EqSlot(7)
    // is 7, while EqSlot(0) and EqSlot(20) are 1.
    if (eqType == kCustomEqType) {
        return -1;
    }
    return (eqType >= 1 && eqType <= 12) ? eqType : 1;
}

std::array<int32_t, 8> CDe6533Profiledata::GetSystemSetStages() {
    const Json::Value& set = Member(m_section, "SystemSetStages");
    // Reset first, so a missing or non-object "SystemSetStages" gives eight zeros.
    m_systemSet = {};
    if (set.isObject()) {
        for (size_t i = 0; i < kSystemSetKeys.size(); ++i) {
            m_systemSet[i] = static_cast<int32_t>(IntOf(set, kSystemSetKeys[i]));
        }
    }
    return m_systemSet;
}

void CDe6533Profiledata::SetSystemSetStages(const std::array<int32_t, 8>& values) {
    m_systemSet = values;
    Json::Value& set = WritableMember(m_section, "SystemSetStages", Json::objectValue);
    for (size_t i = 0; i < kSystemSetKeys.size(); ++i) {
        set[kSystemSetKeys[i]] = values[i];
    }
}

std::vector<int32_t> CDe6533Profiledata::GetEqValues(int eqType) {
    const int slot = EqSlot(eqType);
    // The custom EQ keeps its curves under another key, read by GetCustomEqValues.
    if (slot < 0) {
        return {};
    }
    return ReadCurve(m_section, "EQHzValueInfo", slot);
}

void CDe6533Profiledata::SetEqValues(int eqType, const std::vector<int32_t>& values) {
    const int slot = EqSlot(eqType);
    if (slot >= 0) {
        WriteCurve(m_section, "EQHzValueInfo", slot, values);
    }
}

std::vector<std::string> CDe6533Profiledata::GetCustomEqNames() const {
    std::vector<std::string> names;
    // Read from the section on each call; m_customEqNames is neither used nor updated here.
    const Json::Value& list = Member(m_section, "CustomEQNameInfo");
    if (list.isArray()) {
        for (const Json::Value& e : list) {
            names.push_back(profiles::TextOf(e, "Name"));
        }
    }
    return names;
}

void CDe6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names) {
    m_customEqNames = names;
    // The whole list is rebuilt, so entries past the given names are removed, along with any other
    // keys the old entries had.
    Json::Value list(Json::arrayValue);
    for (const auto& name : names) {
        Json::Value o(Json::objectValue);
        o["Name"] = name;
        list.append(o);
    }
    profiles::AsObject(m_section)["CustomEQNameInfo"] = list;
}

std::vector<int32_t> CDe6533Profiledata::GetCustomEqValues(int number) {
    // The number comes from the file ("CustomEqSeletIndex"): one out of range reads as zeros, writing
    // nothing.
    if (number < 0 || number > kMaxIndex) {
        return std::vector<int32_t>(kBands, 0);
    }
    return ReadCurve(m_section, "CustomEQHzValueInfo", number);
}

void CDe6533Profiledata::SetCustomEqValues(int number, const std::vector<int32_t>& values) {
    // A number out of range is ignored without a report.
    if (number >= 0 && number <= kMaxIndex) {
        WriteCurve(m_section, "CustomEQHzValueInfo", number, values);
    }
}
