/*
 * Asks the storage behind each path for its status, one after another, and returns at the first
 * trouble: a signal, no answer in time, or a storage error. The signal handler only sets
 * caughtSignal, and the query is handed a test of it. A signal's number in the outcome means the
 * user or system ended the wait; 0 with a text means the storage failed it.
 */
#include "cli/StartupStorage.h"

#include "media/StorageFailure.h"
#include "platform/StorageQuery.h"
#include "platform/SystemError.h"

#include <array>
#include <csignal>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace StartupStorage {

namespace {

constexpr std::array<int, 3> endingSignals = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caughtSignal = 0;

void noteSignal(int signalNumber)
{
    // The first signal is kept, so a later one does not change what check returns.
    if (caughtSignal == 0)
        caughtSignal = signalNumber;
}

// Catches the signals that end the wait while it lives, and gives them their
// earlier handling back when it goes. A hang-up ignored from the start stays ignored.
class CaughtSignals {
public:
    CaughtSignals()
    {
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < endingSignals.size(); ++i) {
            // Saved even for an ignored signal, so the destructor can restore all three alike.
            sigaction(endingSignals[i], nullptr, &m_earlier[i]);
            // Covers each of the three, so an ignored SIGINT or SIGTERM stays ignored too.
            if (m_earlier[i].sa_handler != SIG_IGN)
                sigaction(endingSignals[i], &action, nullptr);
        }
    }
    ~CaughtSignals()
    {
        for (std::size_t i = 0; i < endingSignals.size(); ++i)
            sigaction(endingSignals[i], &m_earlier[i], nullptr);
    }
    // A copy would restore the earlier handling a second time, perhaps too soon.
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

private:
    std::array<struct sigaction, endingSignals.size()> m_earlier{};
};

} // namespace

Outcome check(const QStringList& paths)
{
    // Named so that it lives until check returns, on whichever path.
    const CaughtSignals caught;
    for (const QString& path : paths) {
        const auto answer = StorageQuery::status(path, [] { return caughtSignal != 0; });
        // Tested before the answer, which says nothing reliable about the storage once a signal
        // came.
        if (caughtSignal != 0)
            return {int(caughtSignal), u"stopped while the storage of '%1' was asked"_s.arg(path)};
        if (std::holds_alternative<StorageQuery::Unanswered>(answer))
            return {0, u"storage not responding: the storage that holds '%1' did not answer within %2 s"_s.arg(path).arg(
                           StorageQuery::waitLimit().count())};
        const int error = std::get<StorageQuery::Status>(answer).error;
        // Other errors do not end the check; the next path is asked.
        if (StorageFailure::isStorageError(error))
            return {0, u"storage failed: %1: the storage that holds '%2' failed"_s.arg(SystemError::text(error), path)};
    }
    return {};
}

} // namespace StartupStorage
