#include "services/contactcard.h"

#include "settings/settingids.h"
#include "settings/settings.h"

namespace ContactCard {

QByteArray Payload(Settings& settings) {
    QByteArray card;
    for (int i = 0; i < kFieldCount; ++i) {
        const QByteArray field = settings.GetSetting(SettingId::MyInfoName1 + i).toUtf8();
        card += QByteArray::number(field.size()) + '|' + field + '|';
    }
    return card;
}

} // namespace ContactCard
