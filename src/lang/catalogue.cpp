/*
 * Holds numbered text patterns, one main list and three window lists, and fills their
 * placeholders. A Catalogue starts with the built-in list chosen by its Which value; Replace swaps
 * in other texts one by one, and Reset brings the built-in ones back. m_builtIn is the yardstick,
 * m_texts is what Text hands out. Replace takes a text only if Placeholders finds the same
 * sequence in it as in the built-in one, so a caller can pass Format the same arguments whichever
 * text is in use.
 */
#include "lang/catalogue.h"

namespace {

// A text is known by its position alone, which the numbers at the right repeat. A new text belongs
// at the end, since one put in the middle would shift every later number. The equal texts at 61
// and 62, and at 63 and 64, must both stay for the same reason.
const QStringList& BuiltInTexts() {
    static const QStringList texts = {
        QStringLiteral("Bun venit in %s, %s"),                                        // 0
        QStringLiteral("%s a intrat in retea. %s"),                                   // 1
        QStringLiteral("%s a intrat in canalul  %s"),                                 // 2
        QStringLiteral("%s a intrat in chat privat"),                                 // 3
        QStringLiteral("%s a parasit reteaua"),                                       // 4
        QStringLiteral("%s a iesit din canalul  %s"),                                 // 5
        QStringLiteral("%s a iesit din chat privat"),                                 // 6
        QStringLiteral("Beep--> [%s]"),                                               // 7
        QStringLiteral("Beep --> TOTI"),                                              // 8
        QStringLiteral("%s a trimis un beep"),                                        // 9
        QStringLiteral("Mesaj--> [ %s ] : %s"),                                       // 10
        QStringLiteral("Mesaj--> TOTZI : %s"),                                        // 11
        QStringLiteral("%s a primit mesajul. %s este \"%s\" [ %s ]"),                 // 12
        QStringLiteral("%s si-a schimbat porecla: %s"),                               // 13
        QStringLiteral("%s acum este \"%s\" [ %s ]"),                                 // 14
        QStringLiteral("Chat privat nou cu %s"),                                      // 15
        QStringLiteral("VelkChat - Mesaj de la %s"),                                  // 16
        QStringLiteral("VelkChat - Mesaj sistem"),                                    // 17
        QStringLiteral("Fisierul %s a fost trimis catre %s"),                         // 18
        QStringLiteral("%s nu a primit fisierul: %s"),                                // 19
        QStringLiteral("%s a primit fisierul: %s"),                                   // 20
        QStringLiteral("Fisier nou in inbox: %s"),                                    // 21
        QStringLiteral("Tabela de mesaje a fost modificata [%s]"),                    // 22
        QStringLiteral("[%s] Mesaj privat blocat "),                                  // 23
        QStringLiteral("[%s] Mesaj blocat "),                                         // 24
        QStringLiteral("Utilizatori:%d"),                                             // 25
        QStringLiteral("Computere:%d"),                                               // 26
        QStringLiteral("Mesaje [%d]"),                                                // 27
        QStringLiteral("Inbox {%d}"),                                                 // 28
        QStringLiteral("Mesaj sters  [%d]"),                                          // 29
        QStringLiteral("Mesaj salvat [%d]:"),                                         // 30
        QStringLiteral("%s este on-line"),                                            // 31
        QStringLiteral("Adauga \"%s:\""),                                             // 32
        QStringLiteral("Nume Computer :%s"),                                          // 33
        QStringLiteral("Nume Logon :%s"),                                             // 34
        QStringLiteral("Aici"),                                                       // 35
        QStringLiteral("Ocupat"),                                                     // 36
        QStringLiteral("Plecat"),                                                     // 37
        QStringLiteral("Salut!"),                                                     // 38
        QStringLiteral("Sunt ocupat"),                                                // 39
        QStringLiteral("Sunt plecat"),                                                // 40
        QStringLiteral(".:: Log deschis  %s ::."),                                    // 41
        QStringLiteral(".:: Log inchis  %s ::."),                                     // 42
        QStringLiteral("Canal nou : %s"),                                             // 43
        QStringLiteral(" a intrat in retea!"),                                        // 44
        QStringLiteral(" a parasit in reteaua!"),                                     // 45
        QStringLiteral("Nume--"),                                                     // 46
        QStringLiteral("Computer--"),                                                 // 47
        QStringLiteral("Logon--"),                                                    // 48
        QStringLiteral("Mesaj--"),                                                    // 49
        QStringLiteral("De la: "),                                                    // 50
        QStringLiteral("Dimensiune: "),                                               // 51
        QStringLiteral("Data&Ceas: "),                                                // 52
        QStringLiteral("acest meniu"),                                                // 53
        QStringLiteral("deschide Help-ul"),                                           // 54
        QStringLiteral("cine e on-line ?"),                                           // 55
        QStringLiteral("*nume* mesaj"),                                               // 56
        QStringLiteral("/join 'canal' - intra in 'canal' :)"),                        // 57
        QStringLiteral("/chat 'user' - chat privat cu  'user'"),                      // 58
        QStringLiteral("schimba numele"),                                             // 59
        QStringLiteral("sterge chatul curent"),                                       // 60
        QStringLiteral("reimprospateaza lista de utilizatori"),                       // 61
        QStringLiteral("reimprospateaza lista de utilizatori"),                       // 62
        QStringLiteral("reimprospateaza lista de comp."),                             // 63
        QStringLiteral("reimprospateaza lista de comp."),                             // 64
        QStringLiteral("Comanda necunoscuta : %s"),                                   // 65
        QStringLiteral("Scrie /? pt a afla lista de comenzi"),                        // 66
        QStringLiteral("Explora"),                                                    // 67
        QStringLiteral("Mesaj nou"),                                                  // 68
        QStringLiteral("%s raspunde la PING [ %d msec ]"),                            // 69
        QStringLiteral("Outbox {%d}"),                                                // 70
        QStringLiteral("-Azi-"),                                                      // 71
        QStringLiteral("Canal adaugat la favorite"),                                  // 72
        QStringLiteral("Arata toate mesajele"),                                       // 73
        QStringLiteral("Ascunde toate mesajele"),                                     // 74
        QStringLiteral("Tabela de mesaje este activata"),                             // 75
        QStringLiteral("Tabela de mesaje este dezactivata"),                          // 76
        QStringLiteral("Acceptati invitatia de la [b]%s[/b] in canalul [b]%s[/b] ?"), // 77
        QStringLiteral("Filtru utilizatori [%s]"),                                    // 78
        QStringLiteral("Tip mesaje [%s]"),                                            // 79
    };
    return texts;
}

// Each window list is numbered from 0 on its own: "Nume--" is 3 for SendMessageWindow but 46 in
// the main list.
QStringList WindowTexts(Catalogue::Which which) {
    switch (which) {
    case Catalogue::Which::Main:
        // Leaves the switch for the return after it, which also serves a value that has no case
        // here.
        break;
    case Catalogue::Which::ReceivedMessageWindow:
        return {QStringLiteral("Mesaj Privat de la %s"), QStringLiteral("Mesaj primit la %s"),
                QStringLiteral("Mesaj Messenger de la  %s")};
    case Catalogue::Which::SendMessageWindow:
        return {QStringLiteral("Mesaj privat"),
                QStringLiteral("Mesaj messenger/winpopup [%s]"),
                QStringLiteral("Enter = Trimite  -  Ctrl+Enter = Linia urmatoare"),
                QStringLiteral("Nume--"),
                QStringLiteral("Computer--"),
                QStringLiteral("Logon--")};
    // Texts 2 and 3 have the same wording as the defaults in TransferTexts, whose %s
    // TransferProgress fills.
    case Catalogue::Which::ReceiveFileWindow:
        return {QStringLiteral("Fisier trimis de %s [%s]"),
                QStringLiteral("Nu ai destul spatiu pe %s:"),
                QStringLiteral("Viteza %s"),
                QStringLiteral("Timp ramas ~%s"),
                QStringLiteral("I&nchide"),
                QStringLiteral("--- FISIERUL NU E DISPONIBIL ---")};
    }
    return BuiltInTexts();
}

} // namespace

// m_texts is copied from m_builtIn, so m_builtIn must be declared first in the class: members are
// initialised in declaration order, not in the order written here. The two lists share their data
// until Replace first writes to m_texts, which leaves m_builtIn as it was.
Catalogue::Catalogue(Which which) : m_builtIn(WindowTexts(which)), m_texts(m_builtIn) {}

// Reads the main list only, whatever Which a catalogue was made with, and does not see replaced
// texts.
QString Catalogue::BuiltIn(int n) {
    const QStringList& texts = BuiltInTexts();
    return n >= 0 && n < texts.size() ? texts.at(n) : QString();
}

QString Catalogue::Text(int n) const {
    return n >= 0 && n < Size() ? m_texts.at(n) : QString();
}

bool Catalogue::Replace(int n, const QString& text) {
    // The range test must come first, as at(n) needs a valid n. A refused text leaves the current
    // one in place. Kind, number and order all count: for "Mesaj salvat [%d]:" a text with %s is
    // refused, and so is one without a placeholder.
    if (n < 0 || n >= Size() || text.isEmpty() || Placeholders(text) != Placeholders(m_builtIn.at(n)))
        return false;
    m_texts[n] = text;
    return true;
}

void Catalogue::Reset() {
    m_texts = m_builtIn;
}

// Lists the conversions in order, one letter each: "Mesaj nou" gives an empty string, "%s raspunde
// la PING [ %d msec ]" gives "sd". It must split a pattern just as Format does, or Replace would
// let through texts that Format fills differently.
QString Catalogue::Placeholders(const QString& pattern) {
    QString kinds;
    // Stops one short of the end, as a lone % there has no conversion after it.
    for (qsizetype i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%'))
            continue;
        const QChar conversion = pattern[i + 1];
        if (conversion == QLatin1Char('s') || conversion == QLatin1Char('d'))
            kinds += conversion;
        // Steps over the second character of a pair. In "%%s" this keeps the second % from being
        // read together with the s, so the result is empty.
        if (conversion == QLatin1Char('s') || conversion == QLatin1Char('d') ||
            conversion == QLatin1Char('%'))
            ++i;
    }
    return kinds;
}

// Fills the placeholders from left to right with args, which are ready texts, so %d and %s are
// treated alike. An argument is appended to out and not scanned again: a nick containing "%s"
// appears as it is and uses up no other argument.
QString Catalogue::Format(const QString& pattern, std::initializer_list<QString> args) {
    QString out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar conversion = pattern[i + 1];
        if (conversion == QLatin1Char('s') || conversion == QLatin1Char('d')) {
            // With too few arguments a placeholder vanishes: "Bun venit in %s, %s" with only "A"
            // gives "Bun venit in A, ". Surplus arguments are not used.
            if (next != args.end())
                out += *next++;
            ++i;
        } else if (conversion == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else {
            // An unknown conversion keeps its %, and the character after it is handled on the next
            // turn: "50% x" stays "50% x".
            out += c;
        }
    }
    return out;
}
