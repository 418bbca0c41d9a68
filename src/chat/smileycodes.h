#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>

// One smiley as the renderer sees it.
struct SmileyCode {
    QString code = {};
    QString file = {};   // picture file name inside the smiley folder
    QString sound = {};  // sound file name inside the sound folder; empty for none
    bool hidden = false; // hidden smileys stay out of the picker but still render
};

// The code list of the smiley catalogue, kept sorted in UTF-8 byte order: the renderer bisects it and finds
// nothing reliable in any other order.
class SmileyCodes {
public:
    // Replaces the list. Empty codes are dropped: they would match everywhere without consuming anything.
    void SetCodes(QList<SmileyCode> codes) {
        codes.removeIf([](const SmileyCode& c) { return c.code.isEmpty(); });
        std::stable_sort(codes.begin(), codes.end(), [](const SmileyCode& a, const SmileyCode& b) {
            return Compare(a.code, b.code) < 0;
        });
        m_codes = std::move(codes);
    }
    const QList<SmileyCode>& Codes() const { return m_codes; }
    bool IsEmpty() const { return m_codes.isEmpty(); }

    // UTF-8 byte order, which is code point order; plain UTF-16 order differs above the surrogates.
    static int Compare(QStringView a, QStringView b) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x != y)
                return CodePointRank(x) < CodePointRank(y) ? -1 : 1;
        }
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }

private:
    static int CodePointRank(char16_t unit) {
        if (unit >= 0xE000)
            return unit - 0x800;
        if (unit >= 0xD800)
            return unit + 0x2000;
        return unit;
    }

    QList<SmileyCode> m_codes;
};
