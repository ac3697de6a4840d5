#pragma once

// Run-time translation of the texts a window shows. Without entries every
// text translates to itself.

#include <map>
#include <string>
#include <string_view>

class TranslatorClass {
  public:
    TranslatorClass() = default;
    virtual ~TranslatorClass() = default;

    virtual void Init();
    virtual void Kill();
    void AddTranslation(std::string_view text, std::string_view translation);
    std::string Translate(std::string_view text) const;
    bool Initialised() const { return initialised_; }

  private:
    bool initialised_ = false;
    std::map<std::string, std::string, std::less<>> entries_;
};
