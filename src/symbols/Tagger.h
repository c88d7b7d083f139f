#pragma once
// Running ctags on a document's file.
//
// TagRun is the asynchronous run the symbol pane and the Symbols dialog use:
// ctags is a QProcess started with an argument list (never a shell), its
// output is parsed piece by piece as it arrives, and the tags are kept as
// owned copies until the run ends; finished() then reports once, on the
// interface thread. RunTagger is the same run waited for, for callers that
// may block (benchmarks, tools).
//
// Limits: once ctags has closed its output it has 1,000 ms to exit before it
// is killed and the run fails; a ctags that neither ends its output nor exits
// is killed after the run limit (60 s). The tags read before a failure are
// kept. ctags' exit code does not change the result; ctags that cannot be
// started fails the run with no tags. A run keeps at most
// TagLineParser::kMaxTags tags (and kMaxTagBytes of names): when ctags
// writes more, it is killed there and the run succeeds with Truncated() set,
// so a tagger that never stops writing costs neither memory nor time.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>
#include "editor/TextEncoding.h"
#include "symbols/TagReader.h"

class QProcess;

// A tag with its texts decoded, kept after the run.
struct Tag {
    int kind = KindUnknown;
    QString name;
    QString scope;   // empty: none
    int line = 0;
};

// Collects TagRecords as Tags, decoding the bytes as the document's file
// holds them: ANSI code-page bytes for an ANSI document, UTF-8 otherwise
// (bytes that are not UTF-8 show as U+FFFD).
class TagCollector : public ITagSink {
public:
    explicit TagCollector(bool ansi = false) : ansi(ansi) {}
    void ReceiveTag(const TagRecord& tag) override;
    QString Decode(std::string_view bytes) const;

    std::vector<Tag> tags;
    bool ansi;
};

// The program started as ctags: "ctags" beside the editor's executable when
// there is one, else "ctags" from the search path. Tests put their own in.
QString TaggerProgram();
void SetTaggerProgram(const QString& program);  // empty: back to the default

class TagRun : public QObject {
    Q_OBJECT
public:
    // `lexer` picks the kind-letter tables and the forced language; `ansi`
    // decodes names as ANSI code-page bytes (TagCollector).
    TagRun(const QString& path, const std::string& lexer, bool ansi, QObject* parent = nullptr);
    // A run that hands each tag straight to `sink` (with `filter` and
    // `document`) instead of keeping it; Tags() stays empty.
    TagRun(const QString& path, const std::string& lexer, ITagSink& sink, KindFilter filter,
           DocumentWindow* document, QObject* parent = nullptr);
    // Kills a ctags still running; finished() is then never emitted.
    ~TagRun() override;

    // Starts ctags. finished() follows exactly once, later, on this object's
    // thread (also when ctags cannot be started).
    void Start();
    bool IsRunning() const { return started && !done; }

    // Valid after finished(): the tags in ctags' output order.
    const std::vector<Tag>& Tags() const { return collector.tags; }
    std::vector<Tag> TakeTags() { return std::move(collector.tags); }
    bool Succeeded() const { return ok; }
    // The run stopped at the tag limit; ctags had more to say.
    bool Truncated() const { return truncated; }
    // Replaces the tag limits before Start() (tests use small ones).
    void SetTagLimits(size_t tags, size_t bytes) { parser.SetLimits(tags, bytes); }
    // Time ctags ran, in milliseconds, and the time spent parsing its output.
    qint64 ElapsedMs() const { return elapsedMs; }
    qint64 ParseNs() const { return parseNs; }

    // Limits in milliseconds (tests shorten them).
    int exitLimitMs = 1000;
    int runLimitMs = 60000;

signals:
    void finished(bool ok);

private:
    // Parses what has arrived, at most a slice per turn of the event loop;
    // the rest is read on the next turns (all = true: everything now).
    void ReadOutput(bool all = false);
    void MaybeFinish();
    void OutputClosed();
    void ProcessEnded();
    void Fail();
    void CutOff();
    void Finish(bool success);

    QString path;
    std::string lexerName;
    TagCollector collector;
    TagLineParser parser;
    QProcess* process = nullptr;
    QTimer exitTimer;
    QTimer runTimer;
    QElapsedTimer clock;
    bool started = false;
    bool exited = false;
    bool readScheduled = false;
    bool done = false;
    bool ok = false;
    bool truncated = false;
    qint64 elapsedMs = 0;
    qint64 parseNs = 0;
};

// Runs ctags and waits for it (in a local event loop), handing each tag to
// `sink` as it is parsed. True when ctags ran and exited within the limits. The caller shows
// "Failure to parse." when it is false.
bool RunTagger(ITagSink& sink, const QString& path, DocumentWindow* document, uint32_t kindMask1,
               uint32_t kindMask2, const std::string& lexer);

// The status-bar text of a failed run.
QString TaggerFailureText();
