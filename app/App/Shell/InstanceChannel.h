#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace orvalis::InstanceChannel {

// What travels on the running app's socket. A message is a kind byte, the number of arguments in
// one byte, then each argument as UTF-8 followed by a NUL byte (which no argument can contain).
// A later start's message is answered with one acknowledgement byte; a request from the
// command-line tool with a short reply text, after which the app closes the connection.
enum class Kind : char {
    start = '\x01',
    request = '\x02',
};

inline constexpr int maximumArguments = 16;
inline constexpr qsizetype maximumMessageBytes = 64 * 1024;
inline constexpr qsizetype maximumReplyBytes = 4096;
inline constexpr char acknowledgement = '\x06';
// How long the app leaves a request's confirmation up before it counts as declined, and how
// long the tool waits for the app's reply.
inline constexpr int confirmationLimitMs = 50'000;
inline constexpr int replyLimitMs = confirmationLimitMs + 5'000;

// The socket and the lock in the app's private folder; empty when there is no such folder.
QString socketPath(const QString& folder);
QString lockPath(const QString& folder);

// Whether an app holds the lock in `folder` right now; none without a folder. Takes nothing
// from the app: the lock is only tested, never held.
std::optional<bool> appRunning(const QString& folder);

// At most maximumArguments arguments and maximumMessageBytes bytes: the rest is left out, and
// an argument is cut at a NUL.
QByteArray encode(Kind kind, const QStringList& arguments);

enum class Parse { incomplete, invalid, complete };
struct Message {
    Kind kind = Kind::start;
    QStringList arguments;
};
Parse decode(const QByteArray& bytes, Message& message);

// True when the process at the other end of the connected socket `fd` runs as `uid`.
bool peerIsUser(int fd, uid_t uid);

// One client connection: connects without waiting on a full backlog, checks that the listener
// runs as this user, sends the message and reads the answer, a slice of time at a time.
class Exchange {
public:
    enum class Step { answered, waiting, failed };

    // `answerBytes` < 0: read until the app closes the connection (at most maximumReplyBytes);
    // else the answer is complete after that many bytes.
    Exchange(QString socketPath, QByteArray message, int answerBytes);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Drops the connection; the next step connects again and sends the message anew.
    void reset();
    // Works for at most `milliseconds`. The answer is in answer() once this says answered.
    Step step(int milliseconds);
    const QByteArray& answer() const { return answer_; }

private:
    bool connect();
    Step fail();

    QByteArray path_;
    QByteArray message_;
    int answerBytes_;
    int fd_ = -1;
    qsizetype sent_ = 0;
    QByteArray answer_;
};

// Sends a request to the app listening in `folder` and waits up to `timeoutMs` for its reply;
// none when no app of this user listens there or it did not reply in time.
std::optional<QByteArray> request(const QString& folder, const QStringList& arguments, int timeoutMs);

} // namespace orvalis::InstanceChannel
