// The fake engine's look at its input: the same decoding and the same deck checks as the real
// engine, so that a run the real engine would refuse is refused here too.

#include "calc/calcengines.h"
#include "common/filewrite.h"
#include "engine/enginerun.h"

#include <QFile>

#include <cstdio>

// 0: the input is good (or there is none to check); otherwise the run has been ended the way the
// real engine ends it and this is the exit code.
int checkEngineInput() {
    QFile file(QString::fromLatin1(CalcInputFileName));
    if (!file.exists()) {
        return 0;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fakeengine: cannot read the input file\n");
        return 3;
    }
    CalcInputData in;
    QString error;
    if (!decodeCalcInput(file.readAll(), in, error)) {
        std::fprintf(stderr, "fakeengine: the input does not decode: %s\n",
                     error.toLocal8Bit().constData());
        return 3;
    }
    DeckPlan plan;
    if (buildNecDeck(in, plan)) {
        return 0;
    }
    std::fprintf(stderr, "fakeengine: %s\n", plan.problem.toLocal8Bit().constData());
    QFile message(QString::fromLatin1(EngineMessageFileName));
    if (message.open(QIODevice::WriteOnly | QIODevice::Append)) {
        message.write(plan.problem.toUtf8() + '\n');
    }
    CalcOutputData out;
    emptyCalcOutput(in, plan.status, out);
    QByteArray bytes;
    if (!encodeCalcOutput(out, bytes, error) ||
        !ReplaceFileUnsynced(QString::fromLatin1(CalcOutputFileName), bytes)) {
        return 1;
    }
    return 10;
}
