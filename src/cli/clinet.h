#pragma once

#include <QByteArrayList>

class Neighbourhood;

// "::net": the network list of the last pass, a line per node in the list's order ("net workgroup NAME",
// "net computer NAME", with " (chat)" where a chat user runs, "net share \\COMPUTER\SHARE"), then the
// header's "net Computere:N", marked "(browsing)" while a pass runs. With --json an object per node and
// one for the header.
class CliNet {
public:
    static QByteArrayList Lines(const Neighbourhood& neighbourhood, bool json);
};
