#pragma once

#include "Helper/Shared/Rusage/RusageSample.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "platform/HelperServiceRegistry.h"
#include "platform/HelperTransport.h"
#include "platform/runtime/Clock.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orvalis {

// The app's side of the privileged helper: registers its service, knows whether the helper may be
// asked, and asks it for the usage of processes this account cannot read.
//
// What a request may cost the sampler is bounded: one connection, one request in flight, a reply
// awaited for at most the caller's timeout, the service status re-read at most every 30 s, and
// after any error the helper is left alone for 30 s.
class PrivilegedHelper final {
public:
    static constexpr double statusRereadInterval = 30; // seconds
    static constexpr double backOffAfterError = 30;    // seconds
    // A request neither answered nor failed after this long counts as failed, so a helper that
    // keeps the connection open but never replies cannot silence the client for good.
    static constexpr double stalledRequestLimit = 10; // seconds
    // What the process sampler waits for an answer.
    static constexpr std::chrono::milliseconds samplerTimeout{100};

    PrivilegedHelper(HelperServiceRegistry& registry, HelperTransport& transport, const Clock& clock);
    ~PrivilegedHelper();
    PrivilegedHelper(const PrivilegedHelper&) = delete;
    PrivilegedHelper& operator=(const PrivilegedHelper&) = delete;

    // True when the app belongs to a team, so the helper can be offered at all.
    static bool isDeveloperIDSigned();

    // Switch the helper's service on or off; the error text on failure, fit for Settings. On
    // failure the client's state is left as it was.
    std::optional<QString> registerHelper();
    std::optional<QString> unregisterHelper();

    // The service changed: read its status again on the next request and drop the connection.
    void statusChanged();

    // The helper's usage of `pids`, or an empty map on any failure. Blocks for at most `timeout`
    // plus a bounded status read.
    RusageMap rusage(const QList<qint32>& pids, std::chrono::milliseconds timeout);

    // rusage() with the sampler's timeout, in the form ProcessSampler takes.
    ProcessSampler::PrivilegedRusage samplerFunction();

private:
    struct State;
    struct Ticket;

    std::optional<Ticket> readyConnection();

    HelperServiceRegistry& registry_;
    HelperTransport& transport_;
    std::shared_ptr<State> state_; // handlers hold it weakly
};

} // namespace orvalis
