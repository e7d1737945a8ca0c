/*
 * Wraps one PulseAudio threaded main loop and at most one context, whose loop thread runs every
 * callback. Each waiting request takes the loop lock, calls ensureConnected to build the context
 * on demand, and starts an operation whose userdata is a small answer struct on the caller's
 * stack. It then sleeps in waitLocked until the callback, run on the loop thread, fills the struct
 * and signals. Each wait ends at the earlier of requestTimeout and giveUpBy_. An operation that
 * runs past that drops the context, so the next request reconnects, at most once per
 * reconnectPause. sendStream alone neither waits nor reconnects.
 */
#include "platform/linux/audio/PulseConnection.h"

#include <pulse/ext-stream-restore.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace orvalis {

namespace {

// Spacing between connection attempts after the first; inside it ensureConnected returns false
// without contacting the server.
constexpr auto reconnectPause = std::chrono::seconds(3);

// pid is kept only when application.process.id parses as a positive integer, and appID only when
// non-empty; otherwise both stay absent.
PulseStream streamOf(const pa_sink_input_info& info)
{
    PulseStream stream;
    stream.index = info.index;
    if (const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
        bool ok = false;
        const int value = QByteArray(pid).toInt(&ok);
        if (ok && value > 0) stream.pid = value;
    }
    if (const char* id = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_ID); id && *id)
        stream.appID = QString::fromUtf8(id);
    stream.corked = info.corked != 0;
    stream.sink = info.sink;
    stream.volume = info.volume;
    stream.muted = info.mute != 0;
    // The same order the servers' own stream memory looks for.
    const std::pair<const char*, const char*> keys[] = {{PA_PROP_MEDIA_ROLE, "role:"},
                                                        {PA_PROP_APPLICATION_ID, "id:"},
                                                        {PA_PROP_APPLICATION_NAME, "name:"},
                                                        {PA_PROP_MEDIA_NAME, "media:"}};
    // The first non-empty property wins: a stream with no media.role but application.id "org.x"
    // gets "id:org.x" even when it also has an application name.
    for (const auto& [property, prefix] : keys) {
        if (const char* value = pa_proplist_gets(info.proplist, property); value && *value) {
            stream.restoreKey = QLatin1String(prefix) + QString::fromUtf8(value);
            break;
        }
    }
    return stream;
}

// Timer callback armed by waitLocked; it only signals, and the woken waiter then finds that its
// deadline has passed.
void wake(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// What a request's callbacks fill in, with the loop to wake when the answer is complete.
template <class T> struct Answer {
    pa_threaded_mainloop* loop;
    // Value-initialised, so an optional value stays empty when the callback finds nothing to fill
    // in.
    T value{};
};

// Whether every request it was handed to succeeded.
struct Success {
    pa_threaded_mainloop* loop;
    bool ok = true;

    static void onDone(pa_context*, int success, void* data)
    {
        auto* result = static_cast<Success*>(data);
        // The flag is and-ed, so one Success shared by several requests, as in setStream, ends
        // false if any reported failure.
        result->ok = result->ok && success != 0;
        pa_threaded_mainloop_signal(result->loop, 0);
    }
};

RememberedLevel rememberedOf(const pa_ext_stream_restore_info& info)
{
    // The strings are copied into QByteArrays because the info the library passes belongs to it
    // and is only valid during the callback.
    return RememberedLevel{QByteArray(info.name), info.channel_map, info.volume, info.mute != 0,
                           QByteArray(info.device)};
}

// The items of a list request, converted as they come, until its end.
template <class Item, class Info> struct ListAnswer {
    pa_threaded_mainloop* loop;
    Item (*convert)(const Info&);
    std::vector<Item> items;

    static void onItem(pa_context*, const Info* info, int eol, void* data)
    {
        auto* answer = static_cast<ListAnswer*>(data);
        // The library calls once per item and once more with eol set (negative on error). Only
        // that last call signals, so the waiter sees the whole list, and awaitLocked judges
        // success from the operation's state.
        if (eol != 0) {
            pa_threaded_mainloop_signal(answer->loop, 0);
            return;
        }
        if (info) answer->items.push_back(answer->convert(*info));
    }
};

} // namespace

// Scoped lock on the loop; context_ and the handler fields are touched only under it.
// pa_threaded_mainloop_wait inside releases it while sleeping.
struct PulseConnection::Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
};

PulseConnection::PulseConnection(QString server) : server_(std::move(server))
{
    // The loop thread runs from construction on; no context exists until the first
    // ensureConnected.
    loop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop_);
}

PulseConnection::~PulseConnection()
{
    {
        // Callbacks are unregistered and the context released under the lock before the loop
        // thread stops.
        Lock lock(loop_);
        dropContextLocked();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseConnection::setEventHandler(EventHandler handler)
{
    Lock lock(loop_);
    events_ = std::move(handler);
}

void PulseConnection::setConnectedHandler(std::function<void()> handler)
{
    Lock lock(loop_);
    connected_ = std::move(handler);
}

void PulseConnection::onState(pa_context*, void* self)
{
    // Only wakes waiters; waitLocked reads the context state itself.
    pa_threaded_mainloop_signal(static_cast<PulseConnection*>(self)->loop_, 0);
}

void PulseConnection::onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                              void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // Runs on the loop thread with the loop lock held, so it cannot overlap setEventHandler
    // swapping the handler.
    if (connection->events_) connection->events_(context, type, index);
}

void PulseConnection::dropContextLocked()
{
    if (!context_) return;
    // Callbacks are cleared before disconnecting, so the state change caused by the disconnect
    // does not reach onState or onEvent. Does nothing when there is no context.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void PulseConnection::giveUpBy(std::chrono::steady_clock::time_point deadline)
{
    Lock lock(loop_);
    // std::min means a deadline can only move earlier: giveUpBy(now+1s) followed by
    // giveUpBy(now+5s) keeps now+1s.
    giveUpBy_ = std::min(giveUpBy_, deadline);
    // Waiters look at the new deadline.
    pa_threaded_mainloop_signal(loop_, 0);
}

bool PulseConnection::ensureConnected()
{
    bool fresh = false;
    {
        Lock lock(loop_);
        if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
        // Another thread is connecting and waits with the lock let go.
        if (connecting_) return false;
        dropContextLocked();
        const auto now = std::chrono::steady_clock::now();
        // lastAttempt_ is set before connecting, so a failed attempt also blocks retries for
        // reconnectPause.
        if (attempted_ && now - lastAttempt_ < reconnectPause) return false;
        attempted_ = true;
        lastAttempt_ = now;
        connecting_ = true;
        // connectLocked waits with the lock released; connecting_ makes other threads return false
        // meanwhile instead of dropping the half-built context.
        fresh = connectLocked();
        connecting_ = false;
    }
    // Called after the lock is let go, so the handler may itself issue requests; they find the
    // context ready.
    if (fresh && connected_) connected_();
    return fresh;
}

bool PulseConnection::connectLocked()
{
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Orvalis");
    if (!context_) return false;
    pa_context_set_state_callback(context_, &PulseConnection::onState, this);
    pa_context_set_subscribe_callback(context_, &PulseConnection::onEvent, this);
    const QByteArray server = server_.toUtf8();
    // An empty address passes nullptr, which picks the user's default server. NOAUTOSPAWN keeps a
    // missing server from being started.
    if (pa_context_connect(context_, server.isEmpty() ? nullptr : server.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        dropContextLocked();
        return false;
    }
    // A server that accepts the socket but never answers (a stopped one) is given up on too.
    if (!waitLocked([this] { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; })) {
        dropContextLocked();
        return false;
    }
    // The state callback registered above wakes this wait on every state change;
    // PA_CONTEXT_IS_GOOD in waitLocked keeps it waiting through the connecting states.
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SINK |
                                             PA_SUBSCRIPTION_MASK_SERVER);
    auto* operation = pa_context_subscribe(
        context_, mask,
        [](pa_context*, int, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        loop_);
    // Only the operation's completion counts; the success flag passed to the lambda is ignored.
    return awaitLocked(operation);
}

bool PulseConnection::awaitLocked(pa_operation* operation)
{
    // Returns true only when the operation reached DONE. A cancelled one, as when the context
    // failed, gives false like a timeout, but only a timeout cancels it and drops the context
    // here.
    if (!operation) return false;
    const bool answered =
        waitLocked([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool done = answered && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!answered) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    // Unanswered for so long: the server is stopped or stuck, and the next request reconnects.
    if (!answered) dropContextLocked();
    return done;
}

bool PulseConnection::waitLocked(const std::function<bool()>& done)
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    const auto own = std::chrono::steady_clock::now() + requestTimeout;
    pa_time_event* timer = nullptr;
    std::chrono::steady_clock::time_point armed{};
    bool ok = true;
    for (;;) {
        if (done()) break;
        const auto now = std::chrono::steady_clock::now();
        // Recomputed on every wake: another thread's giveUpBy lowers giveUpBy_ and signals. A wait
        // begun with two seconds left then ends at the new, earlier point.
        const auto deadline = std::min(own, giveUpBy_);
        // Ends on a failed or terminated context as well as on the deadline; a missing context
        // also ends it, since a timed-out await dropped it.
        if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || now >= deadline) {
            ok = false;
            break;
        }
        // The one-shot timer is re-armed only when the deadline moved, and freed on every exit.
        if (!timer || armed != deadline) {
            // The loop thread wakes this wait when the deadline comes.
            timeval at{};
            pa_timeval_add(
                pa_gettimeofday(&at),
                pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count()));
            if (timer)
                api->time_restart(timer, &at);
            else
                timer = api->time_new(api, &at, &wake, loop_);
            armed = deadline;
        }
        pa_threaded_mainloop_wait(loop_);
    }
    if (timer) api->time_free(timer);
    return ok;
}

template <class Item, class Info, class Start>
std::optional<std::vector<Item>> PulseConnection::list(Start start, Item (*convert)(const Info&))
{
    // ensureConnected takes the lock itself, so it runs before locking. context_ is checked again
    // because another thread may drop it in between.
    if (!ensureConnected()) return std::nullopt;
    Lock lock(loop_);
    if (!context_) return std::nullopt;
    ListAnswer<Item, Info> answer{loop_, convert, {}};
    if (!awaitLocked(start(context_, &ListAnswer<Item, Info>::onItem, &answer))) return std::nullopt;
    return std::move(answer.items);
}

std::optional<std::vector<PulseStream>> PulseConnection::streams()
{
    return list([](pa_context* context, auto onItem,
                   void* answer) { return pa_context_get_sink_input_info_list(context, onItem, answer); },
                &streamOf);
}

std::optional<std::optional<PulseStream>> PulseConnection::stream(std::uint32_t index)
{
    // An index the server does not know ends the request with no item.
    const auto found =
        list([index](pa_context* context, auto onItem,
                     void* answer) { return pa_context_get_sink_input_info(context, index, onItem, answer); },
             &streamOf);
    if (!found) return std::nullopt;
    return found->empty() ? std::optional<PulseStream>() : std::optional<PulseStream>(found->front());
}

std::optional<QString> PulseConnection::defaultSinkName()
{
    if (!ensureConnected()) return std::nullopt;
    Lock lock(loop_);
    if (!context_) return std::nullopt;
    // A server without a default sink also yields nullopt, the same as no answer.
    Answer<std::optional<QString>> answer{loop_};
    auto* operation = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* answer = static_cast<Answer<std::optional<QString>>*>(data);
            if (info && info->default_sink_name && *info->default_sink_name)
                answer->value = QString::fromUtf8(info->default_sink_name);
            pa_threaded_mainloop_signal(answer->loop, 0);
        },
        &answer);
    if (!awaitLocked(operation)) return std::nullopt;
    return answer.value;
}

namespace {

struct SinkAnswer {
    pa_threaded_mainloop* loop;
    std::optional<std::uint32_t> index;
    std::optional<QString> name;
};

// Used by the by-name and by-index queries, whose single item precedes the end call; the last item
// seen is kept.
void onSink(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* answer = static_cast<SinkAnswer*>(data);
    if (eol != 0) {
        pa_threaded_mainloop_signal(answer->loop, 0);
        return;
    }
    if (!info) return;
    answer->index = info->index;
    if (info->name) answer->name = QString::fromUtf8(info->name);
}

} // namespace

std::optional<std::uint32_t> PulseConnection::sinkIndex(const QString& name)
{
    // An empty name is refused before any connection attempt. A name the server does not know
    // leaves index empty.
    if (name.isEmpty() || !ensureConnected()) return std::nullopt;
    Lock lock(loop_);
    if (!context_) return std::nullopt;
    SinkAnswer answer{loop_, {}, {}};
    const QByteArray utf8 = name.toUtf8();
    if (!awaitLocked(pa_context_get_sink_info_by_name(context_, utf8.constData(), &onSink, &answer)))
        return std::nullopt;
    return answer.index;
}

std::optional<QString> PulseConnection::sinkName(std::uint32_t index)
{
    if (!ensureConnected()) return std::nullopt;
    Lock lock(loop_);
    if (!context_) return std::nullopt;
    SinkAnswer answer{loop_, {}, {}};
    if (!awaitLocked(pa_context_get_sink_info_by_index(context_, index, &onSink, &answer)))
        return std::nullopt;
    return answer.name;
}

std::optional<std::vector<RememberedLevel>> PulseConnection::rememberedLevels()
{
    return list([](pa_context* context, auto onItem,
                   void* answer) { return pa_ext_stream_restore_read(context, onItem, answer); },
                &rememberedOf);
}

bool PulseConnection::remember(const RememberedLevel& level)
{
    if (!ensureConnected()) return false;
    Lock lock(loop_);
    if (!context_) return false;
    Success result{loop_};
    const pa_ext_stream_restore_info info{level.name.constData(), level.channels, level.volume,
                                          level.device.isEmpty() ? nullptr : level.device.constData(),
                                          level.muted ? 1 : 0};
    // PA_UPDATE_REPLACE with one entry replaces only that name's entry. apply_immediately is 0 so
    // live streams keep their levels, and an empty device is sent as null.
    return awaitLocked(pa_ext_stream_restore_write(context_, PA_UPDATE_REPLACE, &info, 1, 0, &Success::onDone,
                                                   &result)) &&
           result.ok;
}

bool PulseConnection::setStream(std::uint32_t index, const pa_cvolume& volume, bool muted)
{
    if (!ensureConnected()) return false;
    Lock lock(loop_);
    if (!context_) return false;
    Success result{loop_};
    // Volume first, then mute, on one Success. Mute is skipped if the volume request went
    // unanswered or dropped the context. result.ok catches a server refusal of either, since
    // awaitLocked counts a refused but finished request as done.
    if (!awaitLocked(pa_context_set_sink_input_volume(context_, index, &volume, &Success::onDone, &result)) ||
        !context_)
        return false;
    return awaitLocked(
               pa_context_set_sink_input_mute(context_, index, muted ? 1 : 0, &Success::onDone, &result)) &&
           result.ok;
}

void PulseConnection::sendStream(std::uint32_t index, const pa_cvolume& volume, bool muted)
{
    Lock lock(loop_);
    // Sends only on a context that is already ready, never connecting; the operations are unreffed
    // at once, so no answer is waited for or checked.
    if (!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) return;
    if (auto* operation = pa_context_set_sink_input_volume(context_, index, &volume, nullptr, nullptr))
        pa_operation_unref(operation);
    if (auto* operation = pa_context_set_sink_input_mute(context_, index, muted ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(operation);
}

} // namespace orvalis
