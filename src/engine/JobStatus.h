#pragma once

#include <QString>

// Where a job stands: queued, probing, encoding, done, skipped, or failed with
// a short reason. Two statuses are equal when they are the same state and,
// for failed, carry the same reason.
class JobStatus {
public:
    enum class State { queued, probing, encoding, done, skipped, failed };

    static JobStatus queued() { return JobStatus(State::queued); }
    static JobStatus probing() { return JobStatus(State::probing); }
    static JobStatus encoding() { return JobStatus(State::encoding); }
    static JobStatus done() { return JobStatus(State::done); }
    static JobStatus skipped() { return JobStatus(State::skipped); }
    static JobStatus failed(const QString& reason) { return JobStatus(State::failed, reason); }

    State state() const { return m_state; }
    // The reason of a failed status; empty for every other state.
    QString reason() const { return m_reason; }

    // The text a job's row shows for this status.
    QString label() const;

    // waiting: picked up by a run, removable, changed by select all / none.
    bool isWaiting() const { return m_state == State::queued; }
    // finished: done, skipped or failed; it can be removed again.
    bool isFinished() const { return isDoneOrSkipped() || m_state == State::failed; }
    bool isDoneOrSkipped() const { return m_state == State::done || m_state == State::skipped; }
    bool isFailed() const { return m_state == State::failed; }

    bool operator==(const JobStatus&) const = default;

private:
    explicit JobStatus(State state, const QString& reason = QString()) : m_state(state), m_reason(reason) {}

    State m_state;
    QString m_reason;
};
