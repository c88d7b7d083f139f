/*
 * Runs ctags on a file as a child process and feeds its output to a TagLineParser. TagRun drives
 * one run through Qt signals: output is read in bounded slices per event-loop turn, and closed
 * output starts a wait for the exit. The exit, a timeout, the tag limit and a failed start all end
 * in Finish, which acts once and reports finished through the event loop. RunTagger blocks on a
 * TagRun inside a local event loop.
 */
#include "symbols/Tagger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <limits>
#include "config/StringTable.h"
#include "platform/CodePage.h"

namespace {

QString& ProgramOverride()
{
    static QString program;
    return program;
}

constexpr qint64 kReadSize = 64 * 1024;
// Output parsed per turn of the event loop: a few milliseconds of work.
constexpr qint64 kTurnBytes = 256 * 1024;

bool IsAscii(std::string_view bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

void TagCollector::ReceiveTag(const TagRecord& tag)
{
    Tag t;
    t.kind = tag.kind;
    t.name = Decode(tag.name);
    if (!tag.scope.empty())
        t.scope = Decode(tag.scope);
    t.line = tag.line;
    tags.push_back(std::move(t));
}

// ASCII through Latin-1 gives the same text. Other bytes are decoded through the ANSI code page or
// as UTF-8, by the collector's ansi flag.
QString TagCollector::Decode(std::string_view bytes) const
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (ansi)
        return cp::AnsiToQString(QByteArray(bytes.data(), qsizetype(bytes.size())));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The program set by SetTaggerProgram comes first, then an executable ctags in the application's
// folder, then plain "ctags", which QProcess looks for on the search path.
QString TaggerProgram()
{
    if (!ProgramOverride().isEmpty())
        return ProgramOverride();
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/ctags"));
        if (beside.isFile() && beside.isExecutable())
            return beside.filePath();
    }
    return QStringLiteral("ctags");
}

void SetTaggerProgram(const QString& program)
{
    ProgramOverride() = program;
}

QString TaggerFailureText()
{
    return TranslatedUiString(2192, "Failure to parse.");
}

// ---------------------------------------------------------------------------
// TagRun

TagRun::TagRun(const QString& path, const std::string& lexer, bool ansi, QObject* parent)
    : QObject(parent), path(path), lexerName(lexer), collector(ansi), parser(collector, lexer)
{
    exitTimer.setSingleShot(true);
    runTimer.setSingleShot(true);
    connect(&exitTimer, &QTimer::timeout, this, &TagRun::Fail);
    connect(&runTimer, &QTimer::timeout, this, &TagRun::Fail);
}

TagRun::TagRun(const QString& path, const std::string& lexer, ITagSink& sink, KindFilter filter,
               DocumentWindow* document, QObject* parent)
    : QObject(parent), path(path), lexerName(lexer), parser(sink, lexer, filter, document)
{
    exitTimer.setSingleShot(true);
    runTimer.setSingleShot(true);
    connect(&exitTimer, &QTimer::timeout, this, &TagRun::Fail);
    connect(&runTimer, &QTimer::timeout, this, &TagRun::Fail);
}

TagRun::~TagRun()
{
    if (process) {
        process->disconnect(this);
        // Disconnecting first keeps the kill's signals out of a TagRun being destroyed. The wait
        // gives the process up to a second to end before its QProcess, a child of this object, is
        // deleted.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

// Runs at most once per TagRun. The run timer starts before the process, so its limit covers
// start-up too.
void TagRun::Start()
{
    if (started)
        return;
    started = true;
    process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    // Messages on standard error would land in the middle of tag lines if
    // they shared the pipe; they are not tags, so they are dropped.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { ReadOutput(); });
    connect(process, &QProcess::readChannelFinished, this, &TagRun::OutputClosed);
    connect(process, &QProcess::finished, this, &TagRun::ProcessEnded);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Finish(false);
    });
    clock.start();
    runTimer.start(runLimitMs);
    process->start(TaggerProgram(), TaggerArguments(path, lexerName), QIODevice::ReadOnly);
}

void TagRun::ReadOutput(bool all)
{
    if (!process || done)
        return;
    char buffer[kReadSize];
    QElapsedTimer t;
    t.start();
    // A normal call parses at most kTurnBytes; when more is buffered, a zero-delay timer continues
    // in a later turn so the event loop stays responsive. readScheduled keeps at most one
    // continuation pending, and Fail passes all to drain everything first.
    qint64 budget = all ? std::numeric_limits<qint64>::max() : kTurnBytes;
    while (budget > 0) {
        const qint64 n = process->read(buffer, std::min(kReadSize, budget));
        if (n <= 0)
            break;
        parser.Feed(buffer, size_t(n));
        budget -= n;
        if (parser.LimitReached())
            break;
    }
    parseNs += t.nsecsElapsed();
    if (parser.LimitReached()) {
        CutOff();
        return;
    }
    if (process->bytesAvailable() > 0 && !readScheduled) {
        readScheduled = true;
        QTimer::singleShot(0, this, [this] {
            readScheduled = false;
            ReadOutput();
            MaybeFinish();
        });
    }
}

void TagRun::MaybeFinish()
{
    // Success needs both the exit and an empty output buffer; while bytes remain, the scheduled
    // read calls MaybeFinish again.
    if (exited && !done && (!process || process->bytesAvailable() == 0))
        Finish(true);
}

// Output can close before the process exits; exitTimer bounds that wait and fails the run if the
// exit never comes.
void TagRun::OutputClosed()
{
    if (done || exited)
        return;
    ReadOutput();
    exitTimer.start(exitLimitMs);
}

void TagRun::ProcessEnded()
{
    if (done)
        return;
    // Stopping both timers here keeps a timeout from failing a run whose output is still being
    // drained.
    exited = true;
    exitTimer.stop();
    runTimer.stop();
    ReadOutput();
    MaybeFinish();
}

void TagRun::Fail()
{
    if (done)
        return;
    // Tags already written still reach the sink before the kill and the failure report.
    ReadOutput(true);
    if (process) {
        process->disconnect(this);
        process->kill();
    }
    Finish(false);
}

void TagRun::CutOff()
{
    if (done)
        return;
    // Whatever ctags writes beyond the limit would be dropped anyway.
    truncated = true;
    if (process) {
        process->disconnect(this);
        process->kill();
    }
    // A cut-off run counts as success; truncated is what tells that tags are missing.
    Finish(true);
}

void TagRun::Finish(bool success)
{
    if (done)
        return;
    done = true;
    ok = success;
    elapsedMs = clock.isValid() ? clock.elapsed() : 0;
    exitTimer.stop();
    runTimer.stop();
    if (process)
        process->disconnect(this);
    // Always reported from the event loop, never from inside Start().
    QMetaObject::invokeMethod(this, [this, success] { emit finished(success); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// RunTagger

bool RunTagger(ITagSink& sink, const QString& path, DocumentWindow* document, uint32_t kindMask1,
               uint32_t kindMask2, const std::string& lexer)
{
    KindFilter filter;
    filter.mask1 = kindMask1;
    filter.mask2 = kindMask2;
    // The run lives on the stack; the loop ignores user input but still serves the process's
    // signals and the timers.
    TagRun run(path, lexer, sink, filter, document);
    QEventLoop loop;
    QObject::connect(&run, &TagRun::finished, &loop, &QEventLoop::quit);
    run.Start();
    // Because finished is queued, even a failure inside Start arrives after exec has begun; a
    // quit() sent before exec would not end the loop.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return run.Succeeded();
}
