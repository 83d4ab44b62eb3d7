/*
 * Maps resource names to normalised file paths under a skin folder and resolves names or plain
 * files to full paths. It also holds the translated texts loaded from a language file. The index
 * comes from the skin's res.xml or from AddResource. Each PaintManager that uses these resources
 * registers itself through Attach, so ReloadTexts can reach every attached window and the
 * destructor can unhook them.
 */
#include "ui/ResourceManager.h"

#include <algorithm>

#include "ui/PaintManager.h"
#include "ui/XmlFile.h"

namespace ui {

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() {
    // Works on a copy, because SetResources calls Detach, which erases from managers_ during the
    // loop.
    for (PaintManager* manager : std::vector<PaintManager*>(managers_)) {
        manager->SetResources(nullptr);
    }
}

void ResourceManager::SetSkinFolder(std::string folder) {
    folder = NormalisePath(folder);
    // The trailing slash lets paths be joined by plain concatenation. An empty folder stays empty,
    // and files are then used unprefixed.
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    skinFolder_ = std::move(folder);
}

// Everything is checked first and the result is built in a local map. A failed load keeps the old
// index, and a successful one replaces every entry, including those added with AddResource. Later
// duplicate names overwrite earlier ones.
bool ResourceManager::LoadIndex(std::string* error) {
    XmlFile file;
    auto fail = [&](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    if (!file.Load(skinFolder_ + "res.xml")) {
        return fail(file.Error());
    }
    const pugi::xml_node root = file.Document().document_element();
    if (std::string_view(root.name()) != "Resources") {
        return fail(file.Where(root) + ": the root element must be <Resources>");
    }
    std::map<std::string, std::string, std::less<>> index;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        if (std::string_view(node.name()) != "Resource") {
            return fail(file.Where(node) + ": unknown element <" + node.name() + ">");
        }
        const std::string name = node.attribute("name").value();
        const std::string path = node.attribute("file").value();
        if (name.empty() || path.empty()) {
            return fail(file.Where(node) + ": <Resource> needs name and file");
        }
        for (pugi::xml_attribute a : node.attributes()) {
            if (std::string_view(a.name()) != "name" && std::string_view(a.name()) != "file") {
                return fail(file.Where(node) + ": unknown attribute '" + a.name() + "'");
            }
        }
        index[name] = NormalisePath(path);
    }
    index_ = std::move(index);
    return true;
}

void ResourceManager::AddResource(std::string name, std::string file) {
    index_[std::move(name)] = NormalisePath(file);
}

std::optional<std::string> ResourceManager::FindResource(std::string_view name) const {
    auto it = index_.find(name);
    if (it == index_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Known names are looked up first, and anything else is treated as a file. With folder "skin/" and
// "logo" mapped to "img/logo.png", the result is "skin/img/logo.png". A path starting with '/' is
// returned unchanged.
std::string ResourceManager::ResolvePath(std::string_view nameOrFile) const {
    std::string file = FindResource(nameOrFile).value_or(NormalisePath(nameOrFile));
    if (!file.empty() && file.front() == '/') {
        return file;
    }
    return skinFolder_ + file;
}

// The texts are replaced only on success, and duplicate ids fail the load. The id must be
// non-empty, but an empty value="" is accepted. Windows are not told; ReloadTexts does that.
bool ResourceManager::LoadLanguage(std::string_view fileName, std::string* error) {
    XmlFile file;
    auto fail = [&](std::string message) {
        if (error != nullptr) {
            *error = std::move(message);
        }
        return false;
    };
    if (!file.Load(ResolvePath(fileName))) {
        return fail(file.Error());
    }
    const pugi::xml_node root = file.Document().document_element();
    if (std::string_view(root.name()) != "Language") {
        return fail(file.Where(root) + ": the root element must be <Language>");
    }
    std::map<std::string, std::string, std::less<>> texts;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        if (std::string_view(node.name()) != "Text") {
            return fail(file.Where(node) + ": unknown element <" + node.name() + ">");
        }
        const pugi::xml_attribute id = node.attribute("id");
        const pugi::xml_attribute value = node.attribute("value");
        if (id.empty() || std::string_view(id.value()).empty() || value.empty()) {
            return fail(file.Where(node) + ": <Text> needs id and value");
        }
        if (!texts.emplace(id.value(), value.value()).second) {
            return fail(file.Where(node) + ": text id '" + id.value() + "' appears twice");
        }
    }
    texts_ = std::move(texts);
    return true;
}

std::optional<std::string> ResourceManager::GetText(std::string_view id) const {
    auto it = texts_.find(id);
    if (it == texts_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The text query answers first, per control. When it gives nothing, the loaded table is used.
std::optional<std::string> ResourceManager::Translate(std::string_view id,
                                                      std::string_view controlName) const {
    if (textQuery_ != nullptr) {
        if (auto text = textQuery_->QueryControlText(id, controlName)) {
            return text;
        }
    }
    return GetText(id);
}

void ResourceManager::ReloadTexts() {
    for (PaintManager* manager : managers_) {
        manager->ReloadTexts();
    }
}

// Attaching twice keeps one entry.
void ResourceManager::Attach(PaintManager* manager) {
    if (std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) {
        managers_.push_back(manager);
    }
}

void ResourceManager::Detach(PaintManager* manager) {
    std::erase(managers_, manager);
}

}  // namespace ui
