/*
 * Looks texts up in an exact-match map and returns unknown ones unchanged. Translate works without
 * Init, and Kill drops the entries.
 */
#include "classlib/TranslatorClass.h"

void TranslatorClass::Init() {
    initialised_ = true;
}

void TranslatorClass::Kill() {
    initialised_ = false;
    entries_.clear();
}

void TranslatorClass::AddTranslation(std::string_view text, std::string_view translation) {
    entries_[std::string(text)] = std::string(translation);
}

std::string TranslatorClass::Translate(std::string_view text) const {
    auto it = entries_.find(text);
    return it == entries_.end() ? std::string(text) : it->second;
}
