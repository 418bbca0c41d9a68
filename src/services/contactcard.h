#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class Settings;

// The own contact card as the answer to an information request carries it.
namespace ContactCard {

inline constexpr int kFieldCount = 7; // first name, second name, phone, fax, e-mail, web, remarks
// Longest field a received card may carry; the window edits at most 200 characters.
inline constexpr int kMaxFieldBytes = 4096;

using Fields = std::array<QString, kFieldCount>;

// Each field as its length in bytes, "|", the text, "|"; "0||" for an empty one.
QByteArray Payload(Settings& settings);
QByteArray Build(const Fields& fields);
// The seven fields of a received card; nothing when it is not seven whole fields (bytes after them are
// ignored, a field longer than kMaxFieldBytes refuses the card).
std::optional<Fields> Parse(const QByteArray& payload);

// The own card in the settings and back.
Fields Load(Settings& settings);
void Store(Settings& settings, const Fields& fields);

} // namespace ContactCard
