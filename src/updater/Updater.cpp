/*
 * Offers a newer installer for a program and downloads it. Run parses the command line and calls
 * Check, which chains ReadInstalledVersion (the program's own --version output), ConnectionCheck,
 * FetchResponse and ParseResponse under one shared time budget. Only when Check returns an offer
 * does CUpdateDialog appear; it downloads the installer from the chosen server into a new
 * temporary folder, with two timers aborting a stalled or slow reply, then hands the file to
 * options.launchInstaller. The dialog's reply and file members are shared by StartDownload, its
 * readyRead handler, OnFinished and DropReply, and a non-null reply means a download is running.
 * Every message box goes through ShowMessage, which a handler set with SetMessageHandler can
 * replace.
 */
#include "Updater.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

namespace marlin {

// ---- strings -----------------------------------------------------------------

QString LoadString(int id)
{
    // Texts that end in CR LF are appended to the log, where ForDisplay turns each CR LF into one
    // line end.
    switch (id) {
    case IDS_UPDATE: return QStringLiteral("Update");
    case IDS_BEGIN_DOWNLOAD: return QStringLiteral("Begin download: %s\r\n");
    case IDS_DOWNLOAD_TO: return QStringLiteral("Download to: %s\r\n");
    case IDS_DOWNLOAD_OVER: return QStringLiteral("Download over\r\n");
    case IDS_UP_TO_DATE: return QStringLiteral("The current version is up to date.");
    case IDS_TRY_OTHER_URL: return QStringLiteral("cannot download file, please try other url.");
    case IDS_TRY_LATER: return QStringLiteral("Cannot download, try later.");
    case IDS_NO_CONNECTION: return QStringLiteral("Cannot connect to web.");
    case IDS_SURE_CANCEL: return QStringLiteral("Are you sure cancel update?");
    }
    // An id outside the table gives an empty string, so FormatS then returns empty as well, since
    // no "%s" is found.
    return QString();
}

QString DownloadFinishedText()
{
    return QStringLiteral("Download Finished, Update Now?");
}

namespace {

// The string table's texts hold one "%s"; replace it without treating
// anything in the inserted text as a format.
QString FormatS(int id, const QString& value)
{
    QString s = LoadString(id);
    // Only the first "%s" is replaced, by position, and the result is not scanned again: the value
    // "a%sb" in "Download to: %s\r\n" gives "Download to: a%sb\r\n".
    const int at = s.indexOf(QLatin1String("%s"));
    if (at >= 0)
        s.replace(at, 2, value);
    return s;
}

// How the log looks in the text box: CR LF as one line end.
QString ForDisplay(QString s)
{
    // CR LF must be replaced before lone CRs; in the other order "\r\n" would become two line
    // ends.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

bool IsSuccessStatus(const QNetworkReply* reply)
{
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid())
        return true;   // not HTTP (no status)
    const int status = v.toInt();
    // Any 2xx code counts as success: 200 and 204 pass, while 301 or 404 fail.
    return status >= 200 && status < 300;
}

MessageHandler& Handler()
{
    // Built on first use. Until SetMessageHandler stores one, the handler tests false and
    // ShowMessage shows its own box.
    static MessageHandler handler;
    return handler;
}

} // namespace

// ---- message boxes -----------------------------------------------------------

void SetMessageHandler(MessageHandler handler)
{
    Handler() = std::move(handler);
}

int ShowMessage(QWidget* parent, MessageKind kind, const QString& caption, const QString& text)
{
    // A set handler takes the whole call and its result is returned unchanged; no box is built.
    if (Handler())
        return Handler()(parent, kind, caption, text);
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Question: box.setIcon(QMessageBox::Question); break;
    case MessageKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Only questions get Yes and No, with Yes the default. exec returns the standard button
    // pressed, which reject compares with QMessageBox::Yes.
    if (kind == MessageKind::Question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    return box.exec();
}

// ---- options -----------------------------------------------------------------

Options Options::Defaults()
{
    Options o;
    // The folder of the running executable; ReadInstalledVersion looks for the target program
    // there.
    o.programDir = QCoreApplication::applicationDirPath();
    o.server = ConfiguredServer();
    o.launchInstaller = LaunchInstallerElevated;
    return o;
}

// ---- the check -----------------------------------------------------------------

bool ReadInstalledVersion(const QString& dir, const QString& target, int timeoutMs, Version& out)
{
    // An empty target or a path that is not a regular file fails without starting anything.
    if (target.isEmpty())
        return false;
    const QString path = QDir(dir).filePath(target);
    if (!QFileInfo(path).isFile())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // Input comes from the null device, so a program that reads its input gets end of file at
    // once.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(path, {QStringLiteral("--version")});
    // Both waits use the same timeout, so the worst case is about twice timeoutMs, plus up to one
    // more second after a kill: 2000 ms allows up to about 5000 ms in all.
    if (!p.waitForStarted(timeoutMs))
        return false;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // Only standard output is read, decoded in the local 8-bit encoding; standard error stays on
    // its own channel and is ignored.
    return FindFullVersion(QString::fromLocal8Bit(p.readAllStandardOutput()), out);
}

bool ConnectionCheck(const Server& server, int timeoutMs)
{
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool connected = false;
    // Whichever comes first of connected, an error or the timer ends the local loop; only the
    // first sets connected.
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { connected = true; loop.quit(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] { loop.quit(); });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(server.host, quint16(server.port));
    timer.start(timeoutMs);
    // When the socket is already back to unconnected, the loop is skipped and the check fails at
    // once instead of waiting for the timer.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    // Only reachability is tested: nothing is sent and the socket is closed at once.
    socket.abort();
    return connected;
}

bool FetchResponse(const Server& server, const QString& path, int connectTimeoutMs,
                   int readTimeoutMs, QByteArray& body, int totalTimeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.BaseUrl() + path));
    request.setHeader(QNetworkRequest::UserAgentHeader, server.host);
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Caching is switched off both ways, so each check asks the server again.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(readTimeoutMs);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QByteArray data;
    bool enough = false;
    bool timedOut = false;
    // The first headers or data stop the connect timer, so connectTimeoutMs bounds only the wait
    // for the server's first answer.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        connectTimer.stop();
        data += reply->readAll();
        // Only the first 511 bytes matter: stop reading a longer body.
        if (data.size() >= MaxResponseBytes && !enough) {
            enough = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] { timedOut = true; loop.quit(); });
    connectTimer.start(connectTimeoutMs);
    // The whole request has a bound too: data trickling in slower than any
    // useful answer but faster than the read limit would never end it.
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] { timedOut = true; loop.quit(); });
    // A negative totalTimeoutMs means no overall bound; Check always passes what is left of its
    // budget, which is zero or more.
    if (totalTimeoutMs >= 0)
        totalTimer.start(totalTimeoutMs);
    // A reply that finished before the loop started (an immediate error, say) is judged without
    // running the loop.
    if (!reply->isFinished())
        loop.exec();

    bool ok = false;
    // With enough bytes the reply has not finished yet: only the status decides, and the reply is
    // aborted below.
    if (enough) {
        ok = IsSuccessStatus(reply);
    } else if (!timedOut && reply->isFinished() && reply->error() == QNetworkReply::NoError) {
        data += reply->readAll();
        ok = IsSuccessStatus(reply);
    }
    // Disconnecting before the abort keeps its signals from reaching the lambdas, which refer to
    // locals of this function.
    reply->disconnect();
    if (!reply->isFinished())
        reply->abort();
    delete reply;
    // body is written only on success, cut to MaxResponseBytes; on failure the caller's body stays
    // as it was.
    if (ok)
        body = data.left(MaxResponseBytes);
    return ok;
}

CheckOutcome Check(const CommandLine& cl, const Options& options)
{
    CheckOutcome out;
    if (!cl.hasId) {
        // Only a missing id sets an exit code here; the other early returns keep the default one
        // and make no offer.
        out.exitCode = -1;
        return out;
    }
    const QString caption = MakeCaption(cl.target);

    // Every step gets at most what is left of the whole check's time.
    QElapsedTimer clock;
    clock.start();
    auto within = [&](int stepMs) {
        // Each step's limit is cut to what remains: with checkTimeoutMs 10000, 8500 ms elapsed and
        // a step of 3000 ms, the step gets 1500; once the budget is spent, every step gets 0.
        const qint64 left = std::max<qint64>(0, options.checkTimeoutMs - clock.elapsed());
        return int(std::min<qint64>(stepMs, left));
    };

    Version installed;
    // An unreadable installed version ends the check without a message, even when not silent.
    if (!ReadInstalledVersion(options.programDir, cl.target, within(options.versionTimeoutMs), installed))
        return out;

    const QString mac = MacFromAdapters(ReadAdapters());
    const QString cpuid = CpuidText();

    if (!ConnectionCheck(options.server, within(options.connectTimeoutMs))) {
        if (!cl.silent)
            ShowMessage(nullptr, MessageKind::Error, caption, LoadString(IDS_NO_CONNECTION));
        return out;
    }

    QByteArray body;
    // The final argument is all that remains of the budget, so the request's overall bound never
    // runs past the whole check's time.
    if (!FetchResponse(options.server, QueryPath(cl.id, mac, cpuid, installed),
                       within(options.connectTimeoutMs), options.readTimeoutMs, body,
                       within(options.checkTimeoutMs)))
        return out;

    const Response response = ParseResponse(body);
    // An answer without a line end is taken to mean that no update is offered.
    if (!response.hasLineEnd) {
        if (!cl.silent)
            ShowMessage(nullptr, MessageKind::Information, caption, LoadString(IDS_UP_TO_DATE));
        return out;
    }

    // Line 1 becomes a file name on this machine: anything but a plain name
    // is treated as an answer without an offer.
    Version latest;
    if (!VersionFromInstaller(response.installer, latest) || !IsSafeInstallerName(response.installer))
        return out;

    // Only a version that IsNewer finds newer than the installed one is offered; an equal one
    // counts as up to date.
    if (!IsNewer(latest, installed)) {
        if (!cl.silent)
            ShowMessage(nullptr, MessageKind::Plain, caption, LoadString(IDS_UP_TO_DATE));
        return out;
    }

    out.offer = true;
    out.data.caption = caption;
    out.data.installed = installed;
    out.data.latest = latest;
    out.data.installer = response.installer;
    out.data.servers = response.servers;
    out.data.notes = response.notes;
    return out;
}

void LaunchInstallerElevated(const QString& path)
{
    // Owner-only read, write and execute, so the downloaded file can be started.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    // pkexec is used when it is on the search path, otherwise the installer is started directly;
    // either way it runs detached from the updater.
    if (!pkexec.isEmpty())
        QProcess::startDetached(pkexec, {path});
    else
        QProcess::startDetached(path, {});
}

int Run(const QStringList& args, const Options& options)
{
    const CommandLine cl = ParseCommandLine(args);
    const CheckOutcome outcome = Check(cl, options);
    // Without an offer the check's exit code is returned; after the dialog the result is 0 whether
    // the download succeeded or not.
    if (!outcome.offer)
        return outcome.exitCode;
    CUpdateDialog dialog(outcome.data, options);
    dialog.exec();
    return 0;
}

// ---- the Update dialog -------------------------------------------------------------

CUpdateDialog::CUpdateDialog(const Offer& offerIn, const Options& optionsIn, QWidget* parent)
    : QDialog(parent), offer(offerIn), options(optionsIn)
{
    setWindowTitle(offer.caption);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_BrowserReload);
    setWindowIcon(icon);

    yourVersion = new QLineEdit(offer.installed.ToString(), this);
    yourVersion->setReadOnly(true);
    latestVersion = new QLineEdit(offer.latest.ToString(), this);
    latestVersion->setReadOnly(true);
    serverList = new QComboBox(this);
    serverList->addItems(offer.servers);
    // An empty server list leaves no current item, and StartDownload then passes an empty server
    // to DownloadUrl.
    serverList->setCurrentIndex(offer.servers.isEmpty() ? -1 : 0);

    auto* form = new QFormLayout;
    auto* yourLabel = new QLabel(QStringLiteral("&Your Version:"), this);
    yourLabel->setBuddy(yourVersion);
    auto* latestLabel = new QLabel(QStringLiteral("&Latest Version:"), this);
    latestLabel->setBuddy(latestVersion);
    auto* serverLabel = new QLabel(QStringLiteral("Update &Server:"), this);
    serverLabel->setBuddy(serverList);
    form->addRow(yourLabel, yourVersion);
    form->addRow(latestLabel, latestVersion);
    form->addRow(serverLabel, serverList);

    // The log starts as the release notes; AppendLog keeps its CR LF line ends and converts only
    // what is displayed.
    log = offer.notes;
    notesBox = new QPlainTextEdit(this);
    notesBox->setReadOnly(true);
    notesBox->setPlainText(ForDisplay(log));
    notesBox->setMinimumSize(420, 180);

    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->hide();
    percent = new QLabel(QStringLiteral("0%"), this);
    percent->setMinimumWidth(40);
    percent->hide();
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress, 1);
    progressRow->addWidget(percent);

    updateBtn = new QPushButton(QStringLiteral("&Update"), this);
    updateBtn->setDefault(true);
    updateBtn->setAutoDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // Not auto-default, so Enter presses Update rather than Cancel.
    cancelBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(updateBtn);
    buttons->addWidget(cancelBtn);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(notesBox, 1);
    top->addLayout(progressRow);
    top->addLayout(buttons);

    connect(updateBtn, &QPushButton::clicked, this, &CUpdateDialog::StartDownload);
    // Cancel goes through the overridden reject, which asks for confirmation first.
    connect(cancelBtn, &QPushButton::clicked, this, &CUpdateDialog::reject);

    network = new QNetworkAccessManager(this);
    connectTimer = new QTimer(this);
    connectTimer->setSingleShot(true);
    // abort makes the reply emit finished with an error, so OnFinished reports the failure.
    connect(connectTimer, &QTimer::timeout, this, [this] {
        if (reply)
            reply->abort();   // reported through finished() as a failure
    });
    // A download that trickles in slower than any useful one ends too.
    downloadTimer = new QTimer(this);
    downloadTimer->setSingleShot(true);
    connect(downloadTimer, &QTimer::timeout, this, [this] {
        if (reply)
            reply->abort();
    });
}

CUpdateDialog::~CUpdateDialog()
{
    // A download still running is aborted, and an empty file with its folder is removed.
    DropReply();
}

void CUpdateDialog::AppendLog(const QString& text)
{
    log += text;
    // The cursor goes to the end first, so new text is appended even if the user clicked
    // elsewhere, and again afterwards so the box scrolls to it.
    notesBox->moveCursor(QTextCursor::End);
    notesBox->insertPlainText(ForDisplay(text));
    notesBox->moveCursor(QTextCursor::End);
}

void CUpdateDialog::StartDownload()
{
    // A running download makes a second click do nothing.
    if (reply)
        return;
    updateBtn->setEnabled(false);
    progress->setValue(0);
    percent->setText(QStringLiteral("0%"));
    progress->show();
    percent->show();

    const QString server = serverList->currentIndex() >= 0 ? serverList->currentText() : QString();
    const QString url = DownloadUrl(server, offer.installer);

    // A line of 74 dashes separates this attempt from the notes or an earlier attempt.
    AppendLog(QStringLiteral("\r\n") + QString(74, u'-') + QStringLiteral("\r\n"));
    AppendLog(FormatS(IDS_BEGIN_DOWNLOAD, offer.installer));

    // A fresh folder only this user can enter, so nobody can place a file
    // or link where the installer will be written. It stays after the run
    // because the installer is started from it.
    const QString root = options.tempRoot.isEmpty() ? QDir::tempPath() : options.tempRoot;
    QTemporaryDir dir(QDir(root).filePath(QStringLiteral("marlin-XXXXXX")));
    if (!dir.isValid()) {
        Fail();
        return;
    }
    dir.setAutoRemove(false);
    // The installer name joins the fresh folder's path; Check offers only names that pass
    // IsSafeInstallerName.
    downloadPath = QDir(dir.path()).filePath(offer.installer);
    AppendLog(FormatS(IDS_DOWNLOAD_TO, QDir::toNativeSeparators(downloadPath)));

    if (url.isEmpty()) {
        Fail();
        return;
    }
    file = std::make_unique<QFile>(downloadPath);
    // NewOnly makes the open fail if the file already exists, so no existing file is ever written
    // over.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.reset();
        Fail();
        return;
    }
    // Reset for each attempt; the first short write sets it, and after that nothing more is
    // written.
    writeFailed = false;

    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(options.readTimeoutMs);
    reply = network->get(request);
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    // Data is read even from a failed answer, so it is drained and then dropped rather than saved.
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        connectTimer->stop();
        const QByteArray chunk = reply->readAll();
        // An error page is not the installer: only a successful answer is saved.
        if (!IsSuccessStatus(reply))
            return;
        if (file && !writeFailed && file->write(chunk) != chunk.size())
            writeFailed = true;
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &CUpdateDialog::OnProgress);
    connect(reply, &QNetworkReply::finished, this, &CUpdateDialog::OnFinished);
    connectTimer->start(options.connectTimeoutMs);
    downloadTimer->start(options.downloadTimeoutMs);
}

void CUpdateDialog::OnProgress(qint64 received, qint64 total)
{
    // An unknown length (0 or -1) leaves the bar as it is.
    if (total <= 0)
        return;
    // Rounded to the nearest percent: 450 of 1000 gives (45000 + 500) / 1000 = 45, while 999 of
    // 1000 gives 100, which the clamp holds at 90.
    qint64 p = (received * 100 + total / 2) / total;
    p = std::clamp<qint64>(p, 0, 90);   // 100 only once the file is complete
    progress->setValue(int(p));
    percent->setText(QStringLiteral("%1%").arg(p));
}

void CUpdateDialog::OnFinished()
{
    connectTimer->stop();
    downloadTimer->stop();
    // Success needs both no network error and a 2xx status.
    bool ok = reply->error() == QNetworkReply::NoError && IsSuccessStatus(reply);
    if (ok && file) {
        // Bytes that no readyRead took yet are written before the flush.
        const QByteArray rest = reply->readAll();
        if (file->write(rest) != rest.size())
            writeFailed = true;
        ok = !writeFailed && file->flush();
    }
    if (file)
        file->close();
    file.reset();
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    reply = nullptr;
    if (!ok)
        RemoveEmptyDownload();
    if (ok)
        Succeed();
    else
        Fail();
}

void CUpdateDialog::RemoveEmptyDownload()
{
    // Nothing arrived: leave no empty file and folder behind. A partly
    // downloaded installer stays where it is.
    if (downloadPath.isEmpty() || QFileInfo(downloadPath).size() > 0)
        return;
    QFile::remove(downloadPath);
    // rmdir removes the folder only when it is empty.
    QDir().rmdir(QFileInfo(downloadPath).absolutePath());
}

void CUpdateDialog::Fail()
{
    progress->hide();
    percent->hide();
    // With two or more servers, Update is enabled again so another server can be chosen; with one,
    // it stays disabled and the dialog stays open.
    const bool several = offer.servers.size() >= 2;
    ShowMessage(this, MessageKind::Plain, offer.caption,
                LoadString(several ? IDS_TRY_OTHER_URL : IDS_TRY_LATER));
    if (several)
        updateBtn->setEnabled(true);
    emit downloadFailed();
}

void CUpdateDialog::Succeed()
{
    // The bar reaches 100 only here, after the file is complete.
    percent->setText(QStringLiteral("100%"));
    progress->setValue(100);
    AppendLog(LoadString(IDS_DOWNLOAD_OVER));
    raise();
    activateWindow();
    QApplication::beep();
    QApplication::alert(this);
    // The message is answered before the installer is launched, and the dialog then closes as
    // accepted.
    ShowMessage(this, MessageKind::Plain, offer.caption, DownloadFinishedText());
    QFile::setPermissions(downloadPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (options.launchInstaller)
        options.launchInstaller(downloadPath);
    emit downloadSucceeded(downloadPath);
    hide();
    QDialog::accept();
}

void CUpdateDialog::DropReply()
{
    if (!reply)
        return;
    connectTimer->stop();
    downloadTimer->stop();
    // Disconnecting first keeps the abort's finished signal from reaching OnFinished, which would
    // show the failure message.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    reply = nullptr;
    if (file)
        file->close();
    file.reset();
    RemoveEmptyDownload();
}

void CUpdateDialog::reject()
{
    // Escape and closing the window also come here; anything but Yes keeps the dialog and any
    // running download.
    if (ShowMessage(this, MessageKind::Question, offer.caption, LoadString(IDS_SURE_CANCEL))
        != QMessageBox::Yes)
        return;
    DropReply();
    QDialog::reject();
}

} // namespace marlin
