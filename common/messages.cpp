#include "common/messages.h"

#include "common/cp1252.h"
#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/sessionlog.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <optional>

std::array<QString, 10> MsgParts;

// Outside any namespace: the macro declares the resource's registration function.
static void initMessageResource() {
    // The table is compiled into the static core library, whose resources need a call to register.
    Q_INIT_RESOURCE(messages);
}

namespace {

using Table = QHash<int32_t, QString>;

Table readTable() {
    initMessageResource();
    Table table;
    QFile file(QStringLiteral(":/messages.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        LogLine(QStringLiteral("** Message table not found"));
        return table;
    }
    const QString all = QString::fromUtf8(file.readAll());
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype tab1 = line.indexOf(QLatin1Char('\t'));
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(QLatin1Char('\t'), tab1 + 1);
        bool ok = false;
        const int32_t number = tab1 < 0 ? 0 : line.left(tab1).toInt(&ok);
        if (!ok || tab2 < 0 || number <= 0) {
            LogLine(QStringLiteral("** Bad line in message table: ") + line.left(40));
            continue;
        }
        table.insert(number, line.mid(tab2 + 1));
    }
    return table;
}

const Table& table() {
    static const Table t = readTable();
    return t;
}

// The parts of msgNo; a missing number is logged and named in the one part returned.
QStringList loadParts(int32_t msgNo) {
    bool found = false;
    const QString text = MessageText(msgNo, &found);
    if (!found) {
        LogLine(QStringLiteral("** Message %1 not found in the message table").arg(msgNo));
        return {QStringLiteral("(Message %1 is missing.)").arg(msgNo)};
    }
    QStringList parts = SplitAtPlaceholders(text);
    if (parts.size() > 10) {
        // Keep the text whole rather than lose what follows the tenth part.
        LogLine(QStringLiteral("** Message %1 has too many parts").arg(msgNo));
        const QStringList rest = parts.mid(9);
        parts = parts.mid(0, 9);
        parts << rest.join(QStringLiteral("@@"));
    }
    return parts;
}

}  // namespace

QString ExpandCharEscapes(const QString& text) {
    QString s = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1Char('{'), from);
        if (open < 0) {
            break;
        }
        const qsizetype close = s.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            break;  // an unclosed brace stays as it is
        }
        const QString inner = s.mid(open + 1, close - open - 1);
        bool ok = !inner.isEmpty() &&
                  std::all_of(inner.begin(), inner.end(), [](QChar c) { return c.isDigit(); });
        const int code = ok ? inner.toInt(&ok) : 0;
        if (!ok || code > 255) {
            from = open + 1;  // not an escape: leave it
            continue;
        }
        const char byte = static_cast<char>(code);
        const QString ch = code < 128 ? QString(QChar(code)) : fromCp1252(&byte, 1);
        s.replace(open, close - open + 1, ch);
        from = open + ch.size();
    }
    return s;
}

QStringList SplitAtPlaceholders(const QString& text) {
    return text.split(QStringLiteral("@@"));
}

QString MessageText(int32_t msgNo, bool* found) {
    const auto it = table().constFind(msgNo);
    if (found) {
        *found = it != table().constEnd();
    }
    return it == table().constEnd() ? QString() : ExpandCharEscapes(*it);
}

QList<int32_t> MessageNumbers() {
    QList<int32_t> numbers = table().keys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void LoadMessage(int32_t msgNo, int32_t& count) {
    const QStringList parts = loadParts(msgNo);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        MsgParts[static_cast<size_t>(i)] = parts[i];
    }
    count = static_cast<int32_t>(parts.size());
}

void LoadMsgParts(int32_t msgNo, VArray<QString, 1>& parts, int32_t& count) {
    parts.ReDim(1, 10);
    const QStringList found = loadParts(msgNo);
    for (qsizetype i = 0; i < found.size(); ++i) {
        parts(static_cast<int>(i) + 1) = found[i];
    }
    count = static_cast<int32_t>(found.size());
}

QString MessageHelpTopic(int32_t msgNo) {
    switch (msgNo) {
        case 108:  // the box of the run
        case 557:  // the line of the segmentation check
            return QStringLiteral("ground.html#ground-contact");
        case 123:
            return QStringLiteral("ground.html#msg123");
        case 134:
            return QStringLiteral("ground.html#msg134");
        default:
            return QString();
    }
}

void ShowMessage(int32_t msgNo, const QString& title) {
    int32_t count = 0;
    LoadMessage(msgNo, count);
    // Messages that send the user to the manual open it at their own explanation; the others
    // keep the place they are shown from.
    const QString topic = MessageHelpTopic(msgNo);
    std::optional<BoxHelpTopic> help;
    if (!topic.isEmpty()) {
        help.emplace(VVariant(topic));
    }
    MsgBox(MsgParts[0], mb::OKOnly | mb::Exclamation, title);
}
