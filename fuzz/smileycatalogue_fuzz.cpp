// Feeds arbitrary bytes to the smiley catalogue as its file, builds the smiley window and the editor's rows
// and preview, and applies the rows: from the second apply on, saving and loading again changes nothing.
#include "app/clock.h"
#include "chat/smileycatalogue.h"
#include "chat/smileycodes.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void Touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("GIF89a");
}

// A memory-backed program folder when there is one, with a few pictures for the code list to find.
QString ProgramFolder() {
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/velk-smiley-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/velk-smiley-fuzz-XXXXXX"));
    static const bool made = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/Smile"));
        QDir().mkpath(dir.path() + QStringLiteral("/Sounds"));
        for (const char* name : {"a.gif", "b.png", "c", "|"})
            Touch(dir.path() + QStringLiteral("/Smile/") + QLatin1String(name));
        Touch(dir.path() + QStringLiteral("/outside.gif"));
        return true;
    }();
    (void)made;
    return dir.path();
}

// Every code names a picture inside the smiley folder and the list is in the order the renderer bisects.
void CheckCodes(const SmileyCodes& codes) {
    const QList<SmileyCode>& list = codes.Codes();
    for (const SmileyCode& code : list)
        if (code.code.isEmpty() || code.file == QLatin1String("|") ||
            !SmileyCatalogue::IsSafeFileName(code.file) || !SmileyCatalogue::IsSafeFileName(code.sound))
            std::abort();
    if (!std::is_sorted(list.begin(), list.end(), [](const SmileyCode& a, const SmileyCode& b) {
            return SmileyCodes::Compare(a.code, b.code) < 0;
        }))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ManualClock clock;
    const QString folder = ProgramFolder();
    {
        QFile file(folder + QStringLiteral("/Smile/VELKSmile.xml"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Settings settings(clock);
    SmileyCodes codes;
    SmileyCatalogue catalogue(settings, codes, folder);
    catalogue.LoadSmileys();
    CheckCodes(codes);

    const QList<SmileRow> rows = catalogue.Rows();
    // The window's HTML grows with the text it quotes, escaped, and by a bounded piece per entry.
    const qsizetype limit = 12 * qsizetype(size) + (rows.size() + 1) * (160 + 2 * folder.size());
    for (const bool showHidden : {false, true}) {
        qsizetype html = 0;
        for (const TSmileCategory& category : catalogue.SmileCategories(showHidden)) {
            if (category.name.isEmpty() || category.shown < 0 || category.shown > category.total)
                std::abort();
            html += SmileyCatalogue::CategoryDocument(category).size();
            SmileyCatalogue::CategoryCaption(category);
            catalogue.CategoryCollapsed(category.name);
        }
        if (html > limit)
            std::abort();
    }
    if (catalogue.PreviewHtml(rows, true).size() > limit)
        std::abort();

    catalogue.Apply(rows);
    CheckCodes(codes);
    catalogue.LoadSmileys();
    const QList<SmileRow> once = catalogue.Rows();
    catalogue.Apply(once);
    catalogue.LoadSmileys();
    if (catalogue.Rows() != once)
        std::abort();
    CheckCodes(codes);
    return 0;
}
