#pragma once
// The places named by the output of the last tool run: filled while the
// tool's output arrives (ErrorScanner), walked with Next Error / Previous
// Error or reached by a double click on an output line. Every listed line is
// marked in the margin of its document (marker linemarker::ToolError), also
// in documents opened later, until the next run starts.
//
// Only names of existing regular files are listed: a name that is no file,
// or a device or pipe that would block the reader, is left out. The list
// holds at most kMaxErrors places, so a flood of matching lines costs
// bounded memory.
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include "tools/ErrorScanner.h"

class DocumentWindow;
class FrameHost;

class ErrorList : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxErrors = 10000;

    ErrorList(FrameHost& host, QObject* parent);

    // A new run: forgets the list and its margin marks; relative names of
    // the coming output are resolved against `folder`.
    void StartRun(const QString& folder);
    // Output of the current run, in pieces of any size.
    void Feed(const char* bytes, size_t len);
    // The run's output ended (a last line without a line end counts).
    void Finish();

    int Count() const { return int(entries.size()); }
    // Index of the place last gone to; -1 before the first.
    int Current() const { return current; }
    const ToolError& At(int i) const { return entries[i].error; }
    QString PathAt(int i) const { return entries[i].path; }

    // Opens the file of place `index` at its line and column, and says
    // which place it is in the status bar. False for a bad index or when
    // the file could not be opened.
    bool GoTo(int index);
    // The next / previous place, wrapping around; a status note without any.
    bool Next();
    bool Previous();
    // A double-clicked output line: goes to the place it names, resolved
    // against the run's folder, else `shellFolder`. A line naming no place
    // does nothing; a name that is no readable file says so in the status bar.
    bool Activate(const QString& lineText, const QString& shellFolder);

private:
    struct Entry {
        ToolError error;
        QString path;
    };
    void Add(const ToolError& error);
    bool Show(const Entry& entry);
    void MarkDocument(DocumentWindow* doc);
    bool IsListableFile(const QString& path);

    FrameHost& host;
    ErrorScanner scanner;
    QString runFolder;
    QVector<Entry> entries;
    QHash<QString, bool> fileCheck;       // path -> regular file, per run
    int current = -1;
};
