/*
 * Turns the own card into length-prefixed UTF-8 text and a received one back into fields. Because
 * lengths decide where a field ends, a text may itself contain the separator. Payload joins Load
 * and Build; Store is the reverse of Load.
 */
#include "services/contactcard.h"

#include "settings/settingids.h"
#include "settings/settings.h"

namespace ContactCard {

QByteArray Payload(Settings& settings) {
    return Build(Load(settings));
}

QByteArray Build(const Fields& fields) {
    QByteArray card;
    for (const QString& text : fields) {
        const QByteArray field = text.toUtf8();
        // The length counts bytes, not characters: "ü" becomes "2|ü|".
        card += QByteArray::number(field.size()) + '|' + field + '|';
    }
    return card;
}

std::optional<Fields> Parse(const QByteArray& payload) {
    Fields fields;
    qsizetype pos = 0;
    for (QString& field : fields) {
        // At most five digits: kMaxFieldBytes has four, so a longer count is refused before it is added up.
        qint64 length = 0;
        int digits = 0;
        while (pos < payload.size() && payload[pos] >= '0' && payload[pos] <= '9' && digits < 5) {
            length = length * 10 + (payload[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || length > kMaxFieldBytes || pos >= payload.size() || payload[pos] != '|')
            return std::nullopt;
        ++pos;
        // One byte stays reserved for the closing bar: in "3|abc|" pos is 2 and 3 <= 6 - 2 - 1
        // just fits.
        if (length > payload.size() - pos - 1 || payload[pos + length] != '|')
            return std::nullopt;
        field = QString::fromUtf8(payload.mid(pos, length));
        pos += length + 1;
    }
    return fields;
}

Fields Load(Settings& settings) {
    Fields fields;
    // Relies on the seven setting ids following one another in field order.
    for (int i = 0; i < kFieldCount; ++i)
        fields[size_t(i)] = settings.GetSetting(SettingId::MyInfoName1 + i);
    return fields;
}

void Store(Settings& settings, const Fields& fields) {
    for (int i = 0; i < kFieldCount; ++i)
        settings.SetSetting(SettingId::MyInfoName1 + i, fields[size_t(i)]);
}

} // namespace ContactCard
