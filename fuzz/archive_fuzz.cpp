// Feeds arbitrary bytes to the private message archive as its file, fills the window's model and shows
// every message: the records stay within their bounds, and once written and read back the file is stable.
#include "app/clock.h"
#include "chat/markuprenderer.h"
#include "chat/smileycodes.h"
#include "lang/catalogue.h"
#include "messages/archiveview.h"
#include "messages/messagearchive.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QString ArchivePath() {
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/velk-archive-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/velk-archive-fuzz-XXXXXX"));
    return dir.path() + QStringLiteral("/PrivateMessages.XML");
}

void CheckBounds(const MessageArchive& archive) {
    if (archive.Records().size() > size_t(MessageArchive::kMaxRecords) ||
        archive.RecordBytes() > MessageArchive::kMaxRecordBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "archive_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv); // the archive's save timer needs one
    // A damaged file is the common case here: its warning would drown the fuzzer's output.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("velk.*=false"));
        return true;
    }();
    (void)quiet;
    static const ManualClock clock;
    const QString path = ArchivePath();
    // Files set aside by earlier inputs would pile up.
    for (const QFileInfo& aside : QDir(QFileInfo(path).absolutePath()).entryInfoList(QDir::Files))
        QFile::remove(aside.absoluteFilePath());
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Settings settings(clock);
    MessageArchive archive(settings, clock);
    archive.LoadArchive(path);
    CheckBounds(archive);

    Catalogue catalogue;
    SmileyCodes smileys;
    MarkupRenderer renderer(settings, smileys, QStringLiteral("/nonexistent/"));
    ArchiveView view(archive, renderer, settings, catalogue);
    view.Fill();
    int rows = 0;
    for (int d = 0; d < view.rowCount(); ++d) {
        const QModelIndex day = view.index(d, 0);
        view.data(day);
        for (int m = 0; m < view.rowCount(day); ++m, ++rows) {
            view.data(view.index(m, 0, day));
            view.SetFocused(view.index(m, 0, day));
            view.MessageHtml();
        }
    }
    if (rows != int(archive.Records().size()))
        std::abort();
    for (const ArchiveView::UserItem& user : view.Users()) {
        view.ChooseUser(user);
        if (!user.everybody && view.rowCount() == 0)
            std::abort(); // each pair of the menu has at least its own record
    }

    // Written and read back, the document does not change any more.
    const QByteArray once = archive.ToXml();
    MessageArchive again(settings, clock);
    if (!again.LoadXml(once) || again.Records().size() != archive.Records().size() || again.ToXml() != once)
        std::abort();
    return 0;
}
