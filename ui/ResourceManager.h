#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class PaintManager;

// Lets a window replace the text of a control before the language is asked (nothing = no replacement).
class ITextQuery {
  public:
    virtual std::optional<std::string> QueryControlText(std::string_view textId,
                                                        std::string_view controlName) = 0;

  protected:
    ~ITextQuery() = default;
};

// The skin folder, its resource index "res.xml" (names such as "XML_MAIN" to layout files), the current
// language's texts and the text lookup. Shared by every window of the program.
class ResourceManager {
  public:
    ResourceManager();
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void SetSkinFolder(std::string folder);  // a trailing '/' is added
    const std::string& GetSkinFolder() const { return skinFolder_; }

    // Reads "res.xml" from the skin folder; false with error "file:line: ..." when it is missing or bad.
    bool LoadIndex(std::string* error = nullptr);
    void AddResource(std::string name, std::string file);
    std::optional<std::string> FindResource(std::string_view name) const;
    // A resource name, or a file name relative to the skin folder (backslashes allowed), or an absolute
    // path, as the full path of the file.
    std::string ResolvePath(std::string_view nameOrFile) const;

    void SetLanguage(std::string name) { language_ = std::move(name); }
    const std::string& GetLanguage() const { return language_; }
    // Replaces the texts with those of a language file (skin-relative or absolute). On failure the texts
    // loaded before stay and error says why.
    bool LoadLanguage(std::string_view file, std::string* error = nullptr);
    void AddText(std::string id, std::string text) { texts_[std::move(id)] = std::move(text); }
    void ClearTexts() { texts_.clear(); }
    std::optional<std::string> GetText(std::string_view id) const;
    // The text query first, then the language.
    std::optional<std::string> Translate(std::string_view id, std::string_view controlName) const;
    void SetTextQuery(ITextQuery* query) { textQuery_ = query; }

    // Every control of every window shows its text anew.
    void ReloadTexts();
    void Attach(PaintManager* manager);
    void Detach(PaintManager* manager);

  private:
    std::string skinFolder_;
    std::map<std::string, std::string, std::less<>> index_;
    std::string language_;
    std::map<std::string, std::string, std::less<>> texts_;
    ITextQuery* textQuery_ = nullptr;
    std::vector<PaintManager*> managers_;
};

}  // namespace ui
