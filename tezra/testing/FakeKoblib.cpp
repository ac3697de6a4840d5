// A fake KOBLIB: each call is a line with its texts quoted as passed, and the
// answers are the test's.

#include <algorithm>
#include <cstring>
#include <string>

#include "koblib.h"
#include "kvor.h"
#include "runtime/Thread.h"
#include "testing/Fakes.h"

using namespace fakes;

namespace {

std::string q(KobText text) {
    return quoted({text.data ? text.data : "", text.size});
}

KobAnswer answer(const std::string& text) {
    KobAnswer a{};
    a.size = std::min(text.size(), sizeof a.text);
    std::memcpy(a.text, text.data(), a.size);
    return a;
}

}  // namespace

extern "C" {

std::uint8_t O_VERIFI(KobText procedure, KobText application, KobText user) {
    calls().record("O_VERIFI " + q(procedure) + " " + q(application) + " " + q(user));
    const KoblibAnswers& answers = koblibAnswers();
    const int rights[] = {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY};
    for (int i = 0; i < 4; ++i) KVOR_SetByte(rights[i], answers.verify ? answers.rights[i] : 0);
    return answers.verify;
}

KobAnswer LEERSPR(KobText procedure, KobText application) {
    calls().record("LEERSPR " + q(procedure) + " " + q(application));
    return answer(koblibAnswers().procedureSecurity);
}

KobAnswer LEERSCC(KobText group, KobText control, KobText procedure, KobText application,
                  int option) {
    calls().record("LEERSCC " + q(group) + " " + q(control) + " " + q(procedure) + " " +
                   q(application) + " " + std::to_string(option));
    return answer(koblibAnswers().controlSecurity);
}

void O_TRAERTF(KobText procedure, KobText module, KobText application, KobText underscoreName) {
    calls().record("O_TRAERTF " + q(procedure) + " " + q(module) + " " + q(application) + " " +
                   q(underscoreName));
}

void KOB045(rt::QueueBase* controls, rt::QueueBase* fields) {
    calls().record("KOB045 " + calls().nameOf(controls) + " " + calls().nameOf(fields));
}

void KOB070() {
    calls().record("KOB070 thread " + std::to_string(rt::currentThread()));
}

}  // extern "C"
