/*
 * For each name, finds the first control in the caller's layout with the same folded key and takes
 * its words, so the result has one entry per name, in the same order, even without a caller.
 */
#include "CallerCaptions.h"

#include <algorithm>

#include "Names.h"

namespace koblib {

std::vector<std::string> callerCaptions(const rt::Window* caller,
                                        const std::vector<std::string>& names) {
    std::vector<std::string> captions(names.size());
    if (!caller) return captions;
    const auto& controls = caller->layout().controls;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string key = nameKey(names[n]);
        const auto c =
            std::find_if(controls.begin(), controls.end(),
                         [&](const rt::ControlLayout& l) { return nameKey(l.name) == key; });
        if (c == controls.end()) continue;
        std::string text = caller->controlText(c->number);
        // Text that is nothing but "&" becomes empty here and so falls through to the accessible
        // name.
        std::erase(text, '&');
        captions[n] = !text.empty()                ? text
                      : !c->accessibleName.empty() ? c->accessibleName
                                                   : c->tip;
    }
    return captions;
}

}  // namespace koblib
