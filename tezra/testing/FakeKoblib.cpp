// A fake KOBLIB: each call is a line with its texts quoted as passed, and the
// answers are the test's.

#include <algorithm>
#include <cstring>
#include <string>

#include "koblib.h"
#include "kvor.h"
#include "runtime/Queue.h"
#include "runtime/Thread.h"
#include "testing/Captures.h"
#include "testing/Fakes.h"

using namespace fakes;

namespace {

// Goes by the size and not by a NUL, so the padding of the text shows in the line.
std::string q(KobText text) {
    return quoted({text.data ? text.data : "", text.size});
}

// Cuts the text to what the answer can hold and gives its length in size; the bytes after it stay
// zero. The default control answer "0 " therefore has size 2, its blank included.
KobAnswer answer(const std::string& text) {
    KobAnswer a{};
    a.size = std::min(text.size(), sizeof a.text);
    std::memcpy(a.text, text.data(), a.size);
    return a;
}

// Looks the name up exactly as passed, padding included: an entry for "ABC" doesn't answer for
// "ABC ", which gets the general verdict.
std::uint8_t verdictFor(KobText procedure) {
    const KoblibAnswers& answers = koblibAnswers();
    const auto own = answers.verifyFor.find(std::string(procedure.data, procedure.size));
    return own == answers.verifyFor.end() ? answers.verify : own->second;
}

}  // namespace

extern "C" {

std::uint8_t O_VERIFI(KobText procedure, KobText application, KobText user) {
    // Recorded before the answers are read, so an action set with onNextCall can still change the
    // verdict of this very call.
    calls().record("O_VERIFI " + q(procedure) + " " + q(application) + " " + q(user));
    const KoblibAnswers& answers = koblibAnswers();
    const std::uint8_t verdict = verdictFor(procedure);
    const int rights[] = {KOB_A_ADI, KOB_A_MOD, KOB_A_BOR, KOB_A_VERONLY};
    // The two arrays pair by position, so KOB_A_ADI takes answers.rights[0] and KOB_A_VERONLY
    // takes answers.rights[3]. A verdict of 0 clears all four.
    for (int i = 0; i < 4; ++i) KVOR_SetByte(rights[i], verdict ? answers.rights[i] : 0);
    return verdict;
}

// Answers as O_VERIFI does, and sets nothing.
std::uint8_t KOBLIB_MayRun(KobText procedure, KobText application, KobText user) {
    calls().record("KOBLIB_MayRun " + q(procedure) + " " + q(application) + " " + q(user));
    return verdictFor(procedure);
}

KobAnswer LEERSPR(KobText procedure, KobText application) {
    calls().record("LEERSPR " + q(procedure) + " " + q(application));
    return answer(koblibAnswers().procedureSecurity);
}

KobAnswer LEERSCC(KobText group, KobText control, KobText procedure, KobText application,
                  int option) {
    calls().record("LEERSCC " + q(group) + " " + q(control) + " " + q(procedure) + " " +
                   q(application) + " " + std::to_string(option));
    const KoblibAnswers& answers = koblibAnswers();
    // Only the control's text picks an answer of its own; group, procedure, application and option
    // show in the line alone.
    const auto own = answers.controlSecurityFor.find(std::string(control.data, control.size));
    return answer(own == answers.controlSecurityFor.end() ? answers.controlSecurity : own->second);
}

void O_TRAERTF(KobText procedure, KobText module, KobText application, KobText underscoreName) {
    calls().record("O_TRAERTF " + q(procedure) + " " + q(module) + " " + q(application) + " " +
                   q(underscoreName));
}

void KOB045(rt::QueueBase* controls, rt::QueueBase* fields) {
    calls().record("KOB045 " + calls().nameOf(controls) + " " + calls().nameOf(fields));
    // Copies every row whole, at the queue's record size, so the test can read the rows after the
    // call has returned. Rows count from 1, and a null queue gives none.
    auto rows = [](const rt::QueueBase* q) {
        std::vector<std::string> out;
        for (int n = 1; q && n <= q->count(); ++n)
            out.emplace_back(reinterpret_cast<const char*>(q->rowBytes(n)), q->recordSize());
        return out;
    };
    char proceso[25];
    const std::size_t n = KVOR_GetText(KOB_PROCESO, proceso, sizeof proceso);
    // The returned length bounds the text, since KVOR_GetText puts no NUL after a fixed-width one.
    recordDefinition({rows(controls), rows(fields), std::string(proceso, n)});
}

void KOB070() {
    calls().record("KOB070 thread " + std::to_string(rt::currentThread()));
}

}  // extern "C"
