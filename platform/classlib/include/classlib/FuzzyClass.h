#pragma once

// Fuzzy matching of texts. Options are numbered bytes; option 1 is
// "ignore case" and option 2 "word only", each 0 or 1.

#include <array>
#include <string_view>

class FuzzyClass {
  public:
    FuzzyClass() = default;
    virtual ~FuzzyClass() = default;

    virtual void Init();
    virtual void SetOption(unsigned char option, unsigned char value);
    virtual void Kill();
    unsigned char Option(unsigned char option) const;
    // A score from 0 (unrelated) to 100 (equal under the options).
    int Match(std::string_view text, std::string_view pattern) const;
    bool Initialised() const { return initialised_; }

  private:
    bool initialised_ = false;
    std::array<unsigned char, 8> options_{};
};
