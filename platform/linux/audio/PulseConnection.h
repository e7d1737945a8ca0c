#pragma once

#include <QString>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvalis {

// What the server says of one playback stream.
struct PulseStream {
    std::uint32_t index = 0;
    std::optional<std::int32_t> pid;    // application.process.id
    std::optional<QString> appID;       // application.id
    bool corked = true;
    std::uint32_t sink = 0;
    pa_cvolume volume{};
    bool muted = false;
    // What the server remembers the stream's volume by: its media role, else its application's
    // id, name, else the media name ("role:music", "id:org.example.Player", "name:Player").
    QString restoreKey;
};

// One entry of the server's stream memory (its stream-restore extension): the level it gives
// the next stream of an app, by the entry's name ("sink-input-by-application-name:Player").
struct RememberedLevel {
    QByteArray name;
    pa_channel_map channels{};
    pa_cvolume volume{};
    bool muted = false;
    QByteArray device; // "" for none
};

// One client connection to the sound server, with its own event thread. Requests made from
// other threads wait for their answer, two seconds at most; a server that lets one go
// unanswered that long is taken for gone and the connection dropped. Events arrive on the event
// thread. A connection that failed is made again on the next request, at most every few seconds.
class PulseConnection {
public:
    // `server` is a server address ("unix:/path"); "" means the user's own server.
    explicit PulseConnection(QString server);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Called on the event thread for every stream, sink and server event; it may start requests
    // on `context` but must not wait for them. Set before the first request.
    using EventHandler =
        std::function<void(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index)>;
    // Setting an empty handler stops the calls (an owner going away does so first).
    void setEventHandler(EventHandler handler);
    // Called on the requesting thread after each new connection became ready.
    void setConnectedHandler(std::function<void()> handler);

    static constexpr std::chrono::milliseconds requestTimeout{2000};

    bool ensureConnected();
    // From now on every request and connection attempt gives up at `deadline` at the latest,
    // one that waits already included (quitting bounds its last requests so).
    void giveUpBy(std::chrono::steady_clock::time_point deadline);

    std::optional<std::vector<PulseStream>> streams();
    // The outer absence means no answer; the inner one that the server has no such stream.
    std::optional<std::optional<PulseStream>> stream(std::uint32_t index);
    std::optional<QString> defaultSinkName();
    std::optional<std::uint32_t> sinkIndex(const QString& name);
    std::optional<QString> sinkName(std::uint32_t index);

    // The server's stream memory; absent without an answer or without the extension. PipeWire
    // lists only what its session manager publishes, which need not be the apps.
    std::optional<std::vector<RememberedLevel>> rememberedLevels();
    // Replaces one entry of the stream memory, the streams there are left as they are.
    bool remember(const RememberedLevel& level);

    // Waits for the server's answer; false when the stream is gone or the server is away.
    bool setStream(std::uint32_t index, const pa_cvolume& volume, bool muted);
    // Sends without waiting (from any thread but the event thread).
    void sendStream(std::uint32_t index, const pa_cvolume& volume, bool muted);

private:
    struct Lock;

    bool connectLocked();
    void dropContextLocked();
    // Waits for an operation's end; false on timeout or a lost connection. Unrefs it.
    bool awaitLocked(pa_operation* operation);
    // Runs a list request `start(context, onItem, answer)` and waits for all its items.
    template <class Item, class Info, class Start>
    std::optional<std::vector<Item>> list(Start start, Item (*convert)(const Info&));
    // Waits on the loop until `done` holds; false once the deadline passed or the context failed.
    bool waitLocked(const std::function<bool()>& done);

    static void onState(pa_context* context, void* self);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);

    QString server_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    EventHandler events_;
    std::function<void()> connected_;
    std::chrono::steady_clock::time_point lastAttempt_{};
    std::chrono::steady_clock::time_point giveUpBy_ = std::chrono::steady_clock::time_point::max();
    bool attempted_ = false;
    bool connecting_ = false;
};

} // namespace orvalis
