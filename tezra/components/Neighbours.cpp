/*
 * Forwards start-up and shutdown to KVOR and its four siblings; both chains run in the same order,
 * so shutdown does not reverse start-up.
 */
#include "components/Neighbours.h"

#include "kvor.h"
#include "quvo.h"
#include "xotab.h"
#include "zafiron.h"
#include "zur.h"

namespace components {

void initNeighbours(ErrorClass* errors, INIClass* ini) {
    KVOR_INIT(errors, ini);
    ZAFIRON_INIT(errors, ini);
    QUVO_INIT(errors, ini);
    ZUR_INIT(errors, ini);
    XOTAB_INIT(errors, ini);
}

void killNeighbours() {
    KVOR_KILL();
    ZAFIRON_KILL();
    QUVO_KILL();
    ZUR_KILL();
    XOTAB_KILL();
}

}  // namespace components
