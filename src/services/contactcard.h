#pragma once

#include <QByteArray>

class Settings;

// The own contact card as the answer to an information request carries it.
namespace ContactCard {

inline constexpr int kFieldCount = 7; // first name, second name, phone, fax, e-mail, web, remarks

// Each field as its length in bytes, "|", the text, "|"; "0||" for an empty one.
QByteArray Payload(Settings& settings);

} // namespace ContactCard
