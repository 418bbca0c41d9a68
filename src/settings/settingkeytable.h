#pragma once

#include <QString>
#include <optional>
#include <vector>

enum class SettingKind { Integer, Boolean, Text, BelList };

// Defaults that are not constants; resolved by Settings at the moment of the read.
enum class DynamicDefault {
    None,
    Now,          // id 1008: the current date-time text
    ModeMessage,  // id 1011: the message of the current mode
    DefaultGroup, // id 3000: the current value of id 1111
};

struct SettingKey {
    QString path; // element path below the root; the last step may carry an attribute predicate
    SettingKind kind = SettingKind::Text;
    QString defaultValue;
    DynamicDefault dynamicDefault = DynamicDefault::None;
    bool multiLine = false; // only id 1007
};

// Maps a setting id (and, for keyed families, a text parameter) to its element path, kind and default.
class SettingKeyTable {
public:
    // Each double quote of the parameter becomes "__" so a name cannot break the attribute selector.
    // An id without a row yields nullopt.
    static std::optional<SettingKey> Lookup(int id, const QString& parameter = {});
    static bool IsKeyed(int id);
    static std::vector<int> AllIds();
};
