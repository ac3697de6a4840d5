#pragma once

// Inside the fakes: where the fake KOBLIB and ZUR keep what they were lent.

#include <string>
#include <vector>

#include "testing/Fakes.h"

namespace fakes {

void recordDefinition(SecurityDefinition definition);
void recordHelpQueue(std::vector<std::string> captions);

}  // namespace fakes
