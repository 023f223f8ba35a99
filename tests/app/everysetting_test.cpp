// Every setting of the Control Center's Options menu and of the Options menu of every window the
// Control Center's buttons open, listed from the menus as the program builds them: each item is
// changed as a user changes it (its dialog answered with another value), seen in the place it
// governs (a report, a plot, a printed page, a file dialog, the next new description), and seen
// there again after Save as Default and the next start, which reads the settings file back.
#include "apptestfixture.h"
#include "dialogroads.h"

#include "app/commanddispatch.h"
#include "app/shellglobals.h"
#include "app/ui/appshell.h"
#include "app/ui/frmchoosepath.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/utilitycmds.h"
#include "calc/rundriver.h"
#include "calc/steppeddia.h"
#include "calc/ui/frmfm.h"
#include "common/filehelpers.h"
#include "common/scripteddialogport.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "plot/plot2d.h"
#include "plot/plotchoices.h"
#include "plot/recalledtraces.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmswrplot.h"
#include "plot/ui/frmviewant.h"
#include "plot/ui/plot2ddraw.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmshowlist.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <iostream>

namespace {

// Items whose effect no test here can see, with the reason. Keep this short and true.
const QMap<QString, QString> kExcused = {
    {"mnuOptionsGndFileTol",
     "it picks among stored ground files one near enough to reuse, and nothing stores one: "
     "nec2c computes its ground in every run and writes no ground file, as the item's own "
     "dialog tells the user"},
    {"mnuOptionsShowConsoleSel_0", "the console is that of an external engine's program"},
    {"mnuOptionsShowConsoleSel_1", "the console is that of an external engine's program"},
    {"mnuOptionsShowConsoleSel_2", "the console is that of an external engine's program"},
    {"mnu3DOptionsColorsText",
     "the 3-D plot draws no text in it: its frequency is in the 2-D plot's text colour, as on "
     "every pattern plot"},
};

// Answers every question of the program with a value other than the one it offers while
// changing is set (the user changing the setting); otherwise as the scripted port does (cancel).
class ChangingPort : public ScriptedDialogPort {
public:
    explicit ChangingPort(const QString& folder) : m_folder(folder) {}
    bool changing = false;
    QStringList seen;  // the questions asked while changing
    QList<FileDialogRequest> fileRequests;

    // The answers to the next boxes; with none, a question is answered No (Yes while changing).
    std::deque<int> boxAnswers;
    int msgBox(const QString& prompt, int style, const QString& title) override {
        const int silent = ScriptedDialogPort::msgBox(prompt, style, title);
        if (!boxAnswers.empty()) {
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        const int buttons = style & 7;
        const bool question = buttons == mb::YesNo || buttons == mb::YesNoCancel;
        if (!changing) {
            return question ? mb::No : silent;
        }
        seen << QStringLiteral("box \"") + prompt.left(50) + QLatin1Char('"');
        return question ? mb::Yes : silent;
    }
    bool chooseColor(uint32_t& color) override {
        ScriptedDialogPort::chooseColor(color);
        if (!changing) {
            return false;
        }
        seen << QStringLiteral("colour");
        color ^= 0x00C08040u;
        return true;
    }
    bool chooseFont(FontChoice& font) override {
        ScriptedDialogPort::chooseFont(font);
        if (!changing) {
            return false;
        }
        seen << QStringLiteral("font");
        font.name = font.name == QLatin1String("DejaVu Serif") ? QStringLiteral("DejaVu Sans")
                                                               : QStringLiteral("DejaVu Serif");
        font.size += 6;
        font.bold = !font.bold;
        return true;
    }
    bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override {
        fileRequests << request;
        const bool scripted = ScriptedDialogPort::fileDialog(request, result);
        if (!changing) {
            return scripted;
        }
        seen << QStringLiteral("file \"") + request.title + QLatin1Char('"');
        const QString ext =
            request.defaultExt.isEmpty() ? QStringLiteral("txt") : request.defaultExt.toLower();
        const QString path = m_folder + QStringLiteral("/chosen.") + ext;
        QFile f(path);
        if (!request.save && !f.exists() && f.open(QIODevice::WriteOnly)) {
            f.write("#!/bin/sh\n");
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        result = FileDialogResult{};
        result.files = {path};
        result.filterIndex = request.filterIndex;
        return true;
    }
    bool getChoice(const ChoiceRequest& request, ChoiceResult& result) override {
        const bool silent = ScriptedDialogPort::getChoice(request, result);
        if (!changing) {
            return silent;
        }
        seen << QStringLiteral("choice \"") + request.title + QLatin1Char('"');
        const auto next = [](const QStringList& captions, int from) {
            for (int step = 1; step <= captions.size(); ++step) {
                const int i = (from - 1 + step) % static_cast<int>(captions.size());
                if (!captions[i].startsWith(QLatin1Char('~'))) {
                    return i + 1;
                }
            }
            return from;
        };
        result.selected = next(request.captions, request.selected);
        result.secondarySelected = request.secondaryCaptions.isEmpty()
                                       ? request.secondarySelected
                                       : next(request.secondaryCaptions, request.secondarySelected);
        result.changed = true;
        return true;
    }
    bool getInputs(const InputsDialogRequest& request, InputsDialogResult& result) override {
        if (!changing) {
            return ScriptedDialogPort::getInputs(request, result);
        }
        seen << QStringLiteral("inputs \"") + request.title + QLatin1Char('"');
        std::array<QString, 4> texts = request.texts;
        bool checked = request.checked;
        // A ticked box that disables the values is unticked: the values are what changes.
        if (!request.checkCaption.isEmpty() && request.checkDisables && checked) {
            checked = false;
        }
        const int n = std::clamp(request.count, 1, 4);
        InputsCheck verdict;
        for (int i = 0; i < n; ++i) {
            bool number = false;
            const double v = request.texts[size_t(i)].toDouble(&number);
            QStringList tries;
            if (number && v != 0) {
                tries << QString::number(v * 2) << QString::number(v / 2) << QString::number(v + 1);
            }
            tries << "7"
                  << "3"
                  << "2"
                  << "10"
                  << "50"
                  << "1";
            for (const QString& t : tries) {
                if (t == request.texts[size_t(i)]) {
                    continue;
                }
                texts[size_t(i)] = t;
                if (!request.check) {
                    break;
                }
                verdict = request.check(texts, checked);
                if (verdict.failed == -1 || verdict.failed > i) {
                    break;
                }
                texts[size_t(i)] = request.texts[size_t(i)];
            }
        }
        if (request.check) {
            verdict = request.check(texts, checked);
            if (verdict.failed != -1) {
                return false;
            }
            result.values = verdict.values;
        }
        result.texts = texts;
        result.checked = checked;
        result.changed = true;
        return true;
    }

private:
    QString m_folder;
};

// A dialog of the program's own (not a question of the port) changed as a user would and closed
// with its OK: another folder, the first option not chosen, each number doubled.
void changeAndAccept(QDialog* dialog, const QString& otherFolder, QStringList& seen) {
    seen << QStringLiteral("dialog \"") + dialog->windowTitle() + QLatin1Char('"');
    if (auto* chooser = qobject_cast<frmChoosePath*>(dialog)) {
        chooser->selectFolder(otherFolder);
        chooser->clickOk();
        return;
    }
    for (QRadioButton* r : dialog->findChildren<QRadioButton*>()) {
        if (r->isVisibleTo(dialog) && r->isEnabled() && !r->isChecked()) {
            r->click();
            break;
        }
    }
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
        bool number = false;
        const double v = e->text().toDouble(&number);
        if (e->isVisibleTo(dialog) && e->isEnabled() && !e->isReadOnly() && number) {
            e->setText(QString::number(v * 2));
        }
    }
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->isVisibleTo(dialog) && b->isEnabled() &&
            dialogroads::plain(b->text()).compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0) {
            b->click();
            return;
        }
    }
    dialog->accept();
}

QByteArray imageBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QMenu* optionsMenu(QWidget& window) {
    QMenuBar* bar = window.findChild<QMenuBar*>();
    if (bar == nullptr) {
        return nullptr;
    }
    for (QAction* top : bar->actions()) {
        if (top->menu() != nullptr && dialogroads::plain(top->text()) == QLatin1String("Options")) {
            return top->menu();
        }
    }
    return nullptr;
}

// Where two observations part, for the table (text lines, or only the sizes of pictures).
QString difference(const QByteArray& a, const QByteArray& b) {
    if (a.contains("PNG") || b.contains("PNG") || a.contains('\0') || b.contains('\0')) {
        return QStringLiteral("%1 / %2 bytes").arg(a.size()).arg(b.size());
    }
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i) {
        if (la[i] != lb[i]) {
            return QString::fromUtf8(la[i].left(90)) + QStringLiteral(" / ") +
                   QString::fromUtf8(lb[i].left(90));
        }
    }
    return QStringLiteral("%1 / %2 bytes").arg(a.size()).arg(b.size());
}

struct SettingRow {
    QString window;  // the window whose menu holds it
    QString name;    // the item's object name
    QString path;    // as a user reads it: "Options > Colors > Grid"
    QString place;   // what it governs
    QString verdict;
};

class EverySetting : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath(QStringLiteral("other")));
        setProgramFolder(testsupport::buildDir());
        start();
    }
    void TearDown() override {
        stop();
        setProgramFolder(QString());
        ShellTest::TearDown();
    }

    // The program as a user starts it; the settings file is kept from the last start.
    void start() {
        shell = &installProgramPorts();
        port = std::make_unique<ChangingPort>(dir.path());
        ASSERT_TRUE(StartMain(QString())) << port->messages().join('\n').toStdString();
        ASSERT_NE(shell->controlCenter(), nullptr);
        port->clear();
        port->fileRequests.clear();
        port->boxAnswers.clear();
    }
    // The program's end, all but the settings file.
    void stop() {
        for (const char* role : {"2", "3"}) {
            UnloadPlotWindow(QString::fromLatin1(role));
        }
        // A new process has no recalled trace.
        while (RecalledTraceCount() > 0) {
            RemoveRecalledTrace(1);
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        port.reset();
        removeProgramPorts();
        UnlockInstance();
        resetState();
        resetUndoState();
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
    }
    void restart() {
        stop();
        start();
    }

    frmMainMenu* cc() const { return shell->controlCenter(); }
    void press(int button) const { QTest::mouseClick(cc()->cmdMMAction(button), Qt::LeftButton); }

    // The SWR sweep's dialog is filled in by the SWR plot's opener; its button to go on is Run,
    // not OK, so a dialog taken as it comes would be cancelled.
    static bool sweepDialog(const QDialog* d) { return qobject_cast<const frmFM*>(d) != nullptr; }

    // Runs fn with every question of the program answered by a change.
    void changing(const std::function<void()>& fn) {
        port->changing = true;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d != nullptr && qobject_cast<QMessageBox*>(d) == nullptr && !sweepDialog(d)) {
                changeAndAccept(d, dir.filePath(QStringLiteral("other")), port->seen);
            }
        });
        answer.start(20);
        fn();
        // A list the item opens beside its window (the recalled traces' colours): its first
        // entry picked, as a user double-clicks it, and the list closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("lstItems"));
            if (w->isVisible() && w->objectName() == QLatin1String("frmTraceList") &&
                list != nullptr && list->count() > 0) {
                emit list->itemActivated(list->item(0));
                w->close();
            }
        }
        QTest::qWait(30);
        answer.stop();
        port->changing = false;
    }

    // Runs fn with each dialog of the program's own taken with its OK as it comes.
    static void accepting(const std::function<void()>& fn) {
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || qobject_cast<QMessageBox*>(d) != nullptr || sweepDialog(d)) {
                return;
            }
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                if (b->isVisibleTo(d) && b->isEnabled() &&
                    dialogroads::plain(b->text()).compare(QLatin1String("OK"),
                                                          Qt::CaseInsensitive) == 0) {
                    b->click();
                    return;
                }
            }
            d->reject();
        });
        ok.start(20);
        fn();
        QTest::qWait(30);
        ok.stop();
    }

    // ---- The windows with option menus, each opened by the Control Center's button -------------

    struct Opener {
        QString window;
        std::function<QWidget*()> open;
    };
    QList<Opener> openers() {
        return {
            {QStringLiteral("2D Plot"), [this] { return open2D(); }},
            {QStringLiteral("3D Plot"), [this] { return open3D(); }},
            {QStringLiteral("SWR Plot"), [this] { return openSWR(); }},
            {QStringLiteral("View Antenna"), [this] { return openViewAntenna(); }},
        };
    }
    static QWidget* fixed(QWidget* w) {
        if (w != nullptr) {
            w->resize(760, 640);
            QApplication::processEvents();
        }
        return w;
    }
    // The description's pattern made a cut or a 3-D pattern, as the Control Center's row sets it.
    static void patternKind(bool threeD) {
        Description& d = curDesc();
        if ((d.DescRecord.PlotTypeLetter.text().trimmed() == QLatin1String("3")) == threeD) {
            return;
        }
        d.DescRecord.PlotTypeLetter = threeD ? QStringLiteral("3") : QStringLiteral("A");
        patternView().Is3D = threeD;
        patternView().ActiveStep = threeD ? 10.0f : 1.0f;
        NormalizeDescription(QString(), false, 0);
        MarkDescChanged(5, true);
    }
    QWidget* open2D() {
        if (!Plot2DOpen()) {
            if (Plot3DOpen()) {
                Unload3DPlot();
            }
            patternKind(false);
            // Vertical, horizontal and total field: each primary trace colour has its trace.
            if (curDesc().DescRecord.FieldsToPlot != 2) {
                curDesc().DescRecord.FieldsToPlot = 2;
                MarkDescChanged(5, true);
            }
            press(11);  // FF Plot
            FrmPlot* w = frm2DPlot();
            if (w == nullptr) {
                std::cout << "no 2D plot: " << port->messages().join('|').toStdString()
                          << std::endl;
                return nullptr;
            }
            // The data panel, its lines and a recalled trace shown: every colour has its place.
            if (!w->view().pblnDataOn) {
                w->action("mnu2DViewData")->trigger();
            }
            if (!w->view().pblnDataLinesOn) {
                w->action("mnu2DViewDataLines")->trigger();
            }
            // Saved and added back as a user does, under the name the save dialog offers. With a
            // recalled trace the plot shows one field of each trace: only the row of the recalled
            // trace's colour has one.
            w->action("mnu2DFileSaveTrc")->trigger();
            if (withRecalledTrace && !port->fileRequests.isEmpty()) {
                const QString trace =
                    dir.filePath(QStringLiteral("trace.") + port->fileRequests.last().defaultExt);
                port->answerFile({trace});
                w->action("mnu2DFileSaveTrc")->trigger();
                AddTraceFile(trace);
            }
            port->clear();
            port->fileRequests.clear();
        }
        return fixed(frm2DPlot());
    }
    // A radio button clicked on its mark: the button is wider than its caption, and a click
    // beside the caption is no click.
    static void pick(QRadioButton* r) {
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
    }
    // The 3-D plot with an elevation slice highlighted: a whole half circle in the slice's colour
    // and width.
    QWidget* open3D() {
        if (!Plot3DOpen()) {
            if (Plot2DOpen()) {
                Unload2DPlot();
            }
            patternKind(true);
            press(11);
            if (FrmPlot* w = frm3DPlot()) {
                pick(w->optHLElev());
            }
        }
        return fixed(frm3DPlot());
    }
    QWidget* openSWR() {
        if (frmSWRPlot() == nullptr || !frmSWRPlot()->isVisible()) {
            // A sweep of three frequencies, its dialog filled in as a user does.
            QTimer fill;
            QObject::connect(&fill, &QTimer::timeout, [] {
                if (auto* d = qobject_cast<frmFM*>(QApplication::activeModalWidget())) {
                    d->findChild<QLineEdit*>(QStringLiteral("txtFStart"))->setText("290");
                    d->findChild<QLineEdit*>(QStringLiteral("txtFStop"))->setText("310");
                    d->findChild<QLineEdit*>(QStringLiteral("txtFStep"))->setText("10");
                    d->tryOk();
                }
            });
            fill.start(20);
            press(9);
            fill.stop();
            if (frmSWRPlot() == nullptr) {
                std::cout << "no SWR plot: " << port->messages().join('|').toStdString()
                          << std::endl;
            }
        }
        return fixed(frmSWRPlot());
    }
    // View Antenna over a description that holds all it draws: a driven element fed through a
    // transmission line from a wire of one segment, a reflector in two joined halves (a junction),
    // open ends; after FF Plot its currents with their phase markers and the pattern as a trace;
    // a wire selected and a new wire under way from one end to another.
    QWidget* openViewAntenna(bool fixture = true) {
        if (!fixture && (frmVAPlot() == nullptr || !frmVAPlot()->isVisible())) {
            press(10);
        }
        if (frmVAPlot() == nullptr || !frmVAPlot()->isVisible()) {
            const QString deck = dir.filePath(QStringLiteral("view.nec"));
            QFile f(deck);
            if (!f.open(QIODevice::WriteOnly)) {
                return nullptr;
            }
            f.write(
                "CM View Antenna fixture\nCE\n"
                "GW 1 21 0 -0.475 0 0 0.475 0 0.001\n"
                "GW 2 11 -0.4 -0.51 0 -0.4 0 0 0.001\n"
                "GW 3 11 -0.4 0 0 -0.4 0.51 0 0.001\n"
                "GW 4 1 0 0 -1.5 0 0 -1.45 0.001\n"
                "GE 0\n"
                "TL 4 1 1 11 50 0.5 0 0 0 0\n"
                "LD 0 3 6 6 10 0 0\n"
                "EX 0 4 1 0 1 0\n"
                "FR 0 1 0 0 149.896 0\n"
                "RP 0 1 73 1000 90 0 0 5\n"
                "EN\n");
            f.close();
            port->answerFile({deck});
            cc()->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            press(11);  // FF Plot: currents and pattern
            Unload2DPlot();
            press(10);
            FrmViewAnt* w = frmVAPlot();
            if (w == nullptr || curDesc().DescRecord.NWires != 4) {
                std::cout << "no View Antenna fixture: " << port->messages().join('|').toStdString()
                          << std::endl;
                return nullptr;
            }
            fixed(w);
            for (int bit = 0; bit < 9; ++bit) {
                w->option(bit)->setChecked(true);
            }
            w->selectWires({3});
            // Add Conn Wires from the driven element's end 1 towards the reflector's end 1.
            const Description& d = curDesc();
            const auto at = [&d](int e, int wire) {
                const PixelPoint p = ProjectPoint(WireEndPoint(d, e, wire), false);
                return QPoint(p.x, p.y);
            };
            w->setMouseOp(1);
            w->wireEditPress(at(1, 1), true);
            w->wireEditMove(at(1, 2));
            port->clear();
            port->fileRequests.clear();
        }
        return fixed(frmVAPlot());
    }
    QWidget* openWindow(const QString& window) {
        for (const Opener& o : openers()) {
            if (o.window == window) {
                return o.open();
            }
        }
        return nullptr;
    }

    // ---- The places a setting governs, each seen as it stands (opened when it is not) ---------

    QByteArray windowPicture(const QString& window) {
        QWidget* w = openWindow(window);
        if (w == nullptr) {
            return "no window";
        }
        QImage shown = w->grab().toImage();
        auto* plot = qobject_cast<FrmPlot*>(w);
        if (plot != nullptr && plot->strTag() == QLatin1String("3")) {
            // The whole pattern takes its own colour only while no slice is highlighted.
            pick(plot->optHLOff());
            const QImage plain = w->grab().toImage();
            pick(plot->optHLElev());
            return imageBytes(shown) + imageBytes(plain);
        }
        if (plot == nullptr || plot->strTag() != QLatin1String("2")) {
            return imageBytes(shown);
        }
        // The 2-D cursor is drawn by exclusive-or over what lies beneath it, so its look follows
        // the order of the redraws before: its place is left out of the picture as it stands,
        // and a whole redraw shows it in its colour and size.
        const PlotView& view = plot->view();
        if (view.cursorDrawn) {
            const int r =
                std::max(CursorRadiusPixels(QStringLiteral("2"), plot2DGeometry().CursorBaseSize),
                         5) +
                3;
            const QPoint at = plot->picPlot()->mapTo(w, QPoint(view.cursorLastX, view.cursorLastY));
            QPainter(&shown).fillRect(QRect(at - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1)),
                                      Qt::gray);
        }
        plot->relayoutAndRedraw();
        return imageBytes(shown) + imageBytes(w->grab().toImage());
    }
    QByteArray report(int button, int32_t kind) {
        if (ResultWin(kind) == nullptr) {
            press(button);
        }
        frmEditor* w = ResultWin(kind);
        // The time a report was made is no setting's.
        static const QRegularExpression clock(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?"));
        return w ? w->scinWrap().GetText().replace(clock, QStringLiteral("hh:mm")).toUtf8()
                 : QByteArray("no report");
    }
    QByteArray controlCenter() const {
        QByteArray text;
        QTableWidget* grid = cc()->Grid1();
        for (int r = 0; r < grid->rowCount(); ++r) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                if (QTableWidgetItem* item = grid->item(r, c)) {
                    text += item->text().toUtf8() + '|';
                }
            }
            text += '\n';
        }
        for (QLabel* l : cc()->findChildren<QLabel*>()) {
            text += l->text().toUtf8() + '\n';
        }
        for (int i = 1; cc()->cmdMMAction(i) != nullptr; ++i) {
            text += cc()->cmdMMAction(i)->toolTip().toUtf8() + '\n';
        }
        return text;
    }
    QByteArray printedPlot() {
        FrmPlot* w = qobject_cast<FrmPlot*>(openWindow(QStringLiteral("2D Plot")));
        if (w == nullptr) {
            return "no plot";
        }
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        QFile::remove(pdf);
        plotPrinter() = PrinterChoice{};
        plotPrinter().outputFile = pdf;
        w->action("mnu2DFilePrintData")->trigger();
        plotPrinter() = PrinterChoice{};
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? testsupport::pdfPageStreams(f.readAll())
                                           : QByteArray("no pdf");
    }
    // The Currents report and the description saved as a NEC file.
    QByteArray currentsAndNecFile() {
        const QByteArray currents = report(4, reportkind::Currents);
        const QString nec = dir.filePath(QStringLiteral("saved.NEC"));
        QFile::remove(nec);
        port->answerFile({nec}, 2);
        cc()->findChild<QAction*>(QStringLiteral("mnuFileSave"))->trigger();
        port->clear();
        QFile f(nec);
        // The time the file was written is no setting's.
        static const QRegularExpression stamp(
            QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        return currents + (f.open(QIODevice::ReadOnly)
                               ? QString::fromUtf8(f.readAll()).replace(stamp, "date").toUtf8()
                               : QByteArray("no file"));
    }
    // The folders the program's file dialogs start in: File > Open, the 3-D plot's IONCAP file
    // and the printed plot's file, and the folders listed. (The engines' deck folder follows the
    // output folder only at the next start, as the manual says.)
    QByteArray fileDialogFolders() {
        port->fileRequests.clear();
        cc()->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
        if (auto* w = qobject_cast<FrmPlot*>(openWindow(QStringLiteral("3D Plot")))) {
            w->action("mnu3DFileWriteIONCAP")->trigger();
        }
        QByteArray text;
        for (const FileDialogRequest& r : port->fileRequests) {
            // A folder named with or without its last slash is the same folder.
            text += r.title.toUtf8() + ": " + QDir::cleanPath(r.folder).toUtf8() + " complete " +
                    r.autoComplete.toUtf8() + " suggest " + r.autoSuggest.toUtf8() + '\n';
        }
        port->clear();
        if (auto* w = qobject_cast<FrmPlot*>(openWindow(QStringLiteral("2D Plot")))) {
            w->action("mnu2DFilePrinterSetup")->trigger();
        }
        for (const PrinterChoice& p : port->printerRequests()) {
            text += "printer: " + QDir::cleanPath(p.suggestedFile).toUtf8() + '\n';
        }
        // And the folders Utilities > Show Folders lists.
        for (const QStringList& row : FolderInfo().rows) {
            text += "listed: " + row.join(QLatin1Char(' ')).toUtf8() + '\n';
        }
        return text;
    }
    // What a new description starts with, and with a real ground chosen.
    QByteArray newDescription() {
        NewDescription(QStringLiteral("New"), true);
        NormalizeDescription(QString(), false, 0);
        const Description& d = curDesc();
        QByteArray text = d.DescRecord.AnalysisLetter.text().toUtf8() + ' ' +
                          QByteArray::number(d.DescRecord.Step3D) + '\n';
        port->answerChoice(3, 1);  // Ground: Real
        MMOut out;
        RunMM(12, 0, out, false, VVariant::null(), false, 0);
        port->clear();
        if (d.DescRecord.NMedia >= 1) {
            text += QByteArray::number(d.MedCond(1)) + ' ' + QByteArray::number(d.MedDielC(1));
        }
        return text;
    }
    // The segmentation check as a change of a wire runs it.
    QByteArray segmentationCheck() {
        // A wire as thick as two of its segments are long: only the full check warns of it.
        Description& d = curDesc();
        d.WireDia(1) = 2 * GetSegLength(1, d.DescRecord.NWires, d.WireLength, d.WireSegs);
        // An open list is checked again whatever the setting: the user closed it.
        if (frmShowList* list = checkListWindow()) {
            list->close();
        }
        QApplication::processEvents();
        int32_t result = 0;
        RunAutoGeomCheck(1, true, false, result, false);
        QByteArray text = QByteArray::number(result);
        // The list as it reads: its title, rows and their colours.
        if (frmShowList* list = checkListWindow(); list != nullptr && list->isVisible()) {
            const ListShow& shown = list->list();
            // The time the check was made is no setting's.
            static const QRegularExpression clock(QStringLiteral("\\d\\d:\\d\\d(:\\d\\d)?"));
            text += ' ' + shown.title.toUtf8() + '\n';
            for (size_t i = 0; i < shown.rows.size(); ++i) {
                text += shown.rows[i].join(QLatin1Char('|')).replace(clock, "hh:mm").toUtf8() +
                        ' ' + QByteArray::number(i < shown.colors.size() ? shown.colors[i] : 0) +
                        '\n';
            }
        }
        return text;
    }
    // The questions the program asks when the description has changed and another is opened.
    QByteArray openAfterAChange() {
        SnapshotTag tag{1, 'G', 0, 2, 0, 0};
        WriteUndoTmp(tag);
        curDesc().DescRecord.Title = QStringLiteral("Changed");
        AddUndo(QStringLiteral("change title"), true, 0, 0, QStringLiteral("test"));
        port->clear();
        port->boxAnswers = {mb::Cancel};
        cc()->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
        port->boxAnswers.clear();
        return port->messages().join('\n').toUtf8();
    }
    // What a High Accuracy run over real ground says when its ground data folder is gone: the
    // folder it needs, by name.
    QByteArray realGroundRun() {
        Description& d = curDesc();
        d.DescRecord.GroundLetter = QStringLiteral("R");
        d.DescRecord.AnalysisLetter = QStringLiteral("H");
        d.MedCond.ReDim(0, 2);
        d.MedDielC.ReDim(0, 2);
        d.MedCond(1) = 0.005f;
        d.MedDielC(1) = 13.0f;
        d.WireEnds(3, 1, 1) = 0.5f;
        d.WireEnds(3, 2, 1) = 0.5f;
        NormalizeDescription(QString(), false, 0);
        MarkDescChanged(5, true);
        const QString folder = cfg().GF7Path;
        QDir(folder).removeRecursively();
        port->clear();
        press(5);  // Src Dat
        QByteArray text = port->messages().join('\n').toUtf8();
        QDir().mkpath(folder);
        port->clear();
        return text;
    }
    // The external engine chosen from the Calculating Engine menu: without its program the
    // program is asked for (and not given); with it the engine is taken.
    QByteArray externalEngineChosen(int index) {
        port->clear();
        cc()->findChild<QAction*>(QStringLiteral("mnuOptionsCalcEng_%1").arg(index))->trigger();
        QByteArray text;
        for (const ScriptedDialogPort::Request& r : port->asked()) {
            text += r.title.toUtf8() + ": " + r.prompt.toUtf8() + '\n';
        }
        port->clear();
        return text + QByteArray::number(engineState().CurCEType) + '\n' + controlCenter();
    }
    // The IONCAP file of a horizontal dipole half a wavelength over perfect ground, in steps of one
    // degree: its maximum lies off North, so each zero angle writes another file; the questions
    // asked on the way are part of what is seen.
    QByteArray ioncapFile() {
        Description& d = curDesc();
        if (d.DescRecord.GroundLetter.text() != QLatin1String("P") ||
            patternView().ActiveStep != 1.0f) {
            if (Plot3DOpen()) {
                Unload3DPlot();
            }
            patternKind(true);
            d.DescRecord.GroundLetter = QStringLiteral("P");
            d.DescRecord.Step3D = 1.0f;
            d.WireEnds(3, 1, 1) = 0.5f;
            d.WireEnds(3, 2, 1) = 0.5f;
            patternView().ActiveStep = 1.0f;
            NormalizeDescription(QString(), false, 0);
            MarkDescChanged(5, true);
        }
        auto* w = qobject_cast<FrmPlot*>(openWindow(QStringLiteral("3D Plot")));
        if (w == nullptr) {
            return "no plot";
        }
        port->clear();
        port->answerFile({dir.filePath(QStringLiteral("angle.13"))});
        w->action("mnu3DFileWriteIONCAP")->trigger();
        QFile f(dir.filePath(QStringLiteral("angle.13")));
        QByteArray bytes;
        for (const ScriptedDialogPort::Request& r : port->asked()) {
            bytes += r.title.toUtf8() + ": " + r.prompt.toUtf8() + '\n';
        }
        bytes += f.open(QIODevice::ReadOnly) ? f.readAll() : "no file";
        f.remove();
        port->clear();
        return bytes;
    }

    // The place a Control Center option governs, by its item.
    QString placeOf(const QString& name) const {
        static const QList<QPair<QString, QString>> kPlaces = {
            {"mnuOptionsAngleConvention", "Control Center, far field table"},
            {"mnuOptionsAutoCS", "file dialogs"},
            {"mnuOptionsCalcEngFile4", "External NEC-4.2 chosen"},
            {"mnuOptionsCalcEngFile5", "External NEC-5 chosen"},
            {"mnuOptionsCalcEng", "Control Center"},
            {"mnuOptionsDefGndConst", "new description"},
            {"mnuOptionsFoldersGnd", "real ground run"},
            {"mnuOptionsFolders", "file dialogs"},
            {"mnuOptionsPrintQD", "currents, NEC file"},
            {"mnuOptionsMessagesDescChanged", "opening after a change"},
            {"mnuOptionsMessagesTooltips", "Control Center"},
            {"mnuOptionsDefNEC4GndType", "new description"},
            {"mnuOptionsPlotPrinting", "printed plot"},
            {"mnuOptionsPowerLevel", "source data"},
            {"mnuOptionsSDC", "stepped diameter correction"},
            {"mnuOptionsIONCAPAngle", "IONCAP file"},
            {"mnuOptionsTableUnits", "far field table"},
            {"mnuOptionsNFTableFormat", "near field table"},
            {"mnuOptions2DScale", "2D Plot"},
            {"mnuOptionsShowFreq", "2D Plot"},
            {"mnuOptionsDef3DStep", "new description"},
            {"mnuOptionsWireNumbers", "View Antenna reset"},
            {"mnuOptionsSegCk", "segmentation check"},
        };
        for (const auto& p : kPlaces) {
            if (name.startsWith(p.first)) {
                return p.second;
            }
        }
        return QString();
    }
    // What place shows, its windows' dialogs taken as they come.
    QByteArray observe(const QString& place) {
        QByteArray seen;
        accepting([&] { seen = observeNow(place); });
        return seen;
    }
    QByteArray observeNow(const QString& place) {
        if (place == QLatin1String("Control Center, far field table")) {
            return controlCenter() + report(7, reportkind::FarFieldTable);
        }
        if (place == QLatin1String("Control Center")) {
            return controlCenter();
        }
        if (place == QLatin1String("file dialogs")) {
            return fileDialogFolders();
        }
        if (place == QLatin1String("new description")) {
            return newDescription();
        }
        if (place == QLatin1String("currents, NEC file")) {
            return currentsAndNecFile();
        }
        if (place == QLatin1String("stepped diameter correction")) {
            return IsSDCOn() ? "on" : "off";
        }
        if (place == QLatin1String("opening after a change")) {
            return openAfterAChange();
        }
        if (place == QLatin1String("printed plot")) {
            return printedPlot();
        }
        if (place == QLatin1String("source data")) {
            return report(5, reportkind::SourceData);
        }
        if (place == QLatin1String("IONCAP file")) {
            return ioncapFile();
        }
        if (place == QLatin1String("far field table")) {
            return report(7, reportkind::FarFieldTable);
        }
        if (place == QLatin1String("segmentation check")) {
            return segmentationCheck();
        }
        if (place == QLatin1String("View Antenna reset")) {
            // The first view of a session and Reset All start from these options.
            // The view of the description a start loads: the fixture's currents and wire edit
            // are not what these options govern.
            auto* w = qobject_cast<FrmViewAnt*>(openViewAntenna(false));
            if (w == nullptr) {
                return "no window";
            }
            w->findChild<QAction*>(QStringLiteral("mnuVAResetAll"))->trigger();
            return imageBytes(w->grab().toImage());
        }
        if (place == QLatin1String("near field table")) {
            return report(8, reportkind::NearFieldTable);
        }
        if (place == QLatin1String("real ground run")) {
            return realGroundRun();
        }
        if (place == QLatin1String("External NEC-4.2 chosen")) {
            return externalEngineChosen(7);
        }
        if (place == QLatin1String("External NEC-5 chosen")) {
            return externalEngineChosen(8);
        }
        return windowPicture(place);
    }

    // The item of the window (the Control Center for an empty window) by its object name, opened
    // as a user finds it: each menu above it shown.
    QAction* item(const QString& window, const QString& name) {
        QWidget* w = window.isEmpty() ? static_cast<QWidget*>(cc()) : openWindow(window);
        if (w == nullptr) {
            return nullptr;
        }
        // The marks as the menu shows them when it opens.
        if (QMenu* options = optionsMenu(*w)) {
            emit options->aboutToShow();
            emit options->aboutToHide();
        }
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->objectName() == name) {
                return a;
            }
        }
        return nullptr;
    }

    QTemporaryDir dir;
    bool withRecalledTrace = false;
    AppShell* shell = nullptr;
    std::unique_ptr<ChangingPort> port;
};

// The items of an Options menu, its submenus' items with them.
void optionItems(QMenu* menu, const QString& path, QList<QPair<QString, QString>>& items) {
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) {
            continue;
        }
        const QString here = path + QStringLiteral(" > ") + dialogroads::plain(a->text());
        if (a->menu() != nullptr) {
            optionItems(a->menu(), here, items);
        } else if (a->isEnabled()) {
            items << qMakePair(a->objectName(), here);
        }
    }
    emit menu->aboutToHide();
}

// The table is long: each part of it takes every kParts-th row, so that the parts run side by
// side, each within its own time limit (tests/app/CMakeLists.txt runs as many).
constexpr int kParts = 8;
class EverySettingPart : public EverySetting, public ::testing::WithParamInterface<int> {};

// TARVO_EVERYSETTING_ONLY takes the rows whose window and path hold its text.
TEST_P(EverySettingPart, EachChangeReachesWhatItGovernsAndComesBackAtTheNextStart) {
    testsupport::Watchdog guard(QStringLiteral("every setting"), 840000);
    // The table, from the menus as the program builds them.
    QList<SettingRow> all;
    {
        QList<QPair<QString, QString>> items;
        optionItems(optionsMenu(*cc()), QStringLiteral("Options"), items);
        for (const auto& [name, path] : items) {
            all << SettingRow{QString(), name, path, placeOf(name), QString()};
        }
    }
    for (const Opener& o : openers()) {
        QWidget* w = o.open();
        ASSERT_NE(w, nullptr) << o.window.toStdString()
                              << " did not open: " << port->messages().join('|').toStdString();
        QMenu* menu = optionsMenu(*w);
        if (menu == nullptr) {
            continue;
        }
        QList<QPair<QString, QString>> items;
        optionItems(menu, QStringLiteral("Options"), items);
        for (const auto& [name, path] : items) {
            all << SettingRow{o.window, name, path, o.window, QString()};
        }
    }
    ASSERT_GT(all.size(), 60);
    QList<SettingRow> rows;
    for (qsizetype i = GetParam(); i < all.size(); i += kParts) {
        rows << all[i];
    }

    // A part of the table for a quick look: the rows whose path holds this text.
    const QString only = qEnvironmentVariable("TARVO_EVERYSETTING_ONLY");
    for (SettingRow& row : rows) {
        const std::string what =
            (row.window.isEmpty() ? QStringLiteral("Control Center") : row.window).toStdString() +
            ": " + row.path.toStdString();
        // A row of the IONCAP file makes two 3-D runs in steps of one degree: half a minute on a
        // quiet machine, over two minutes on a busy one.
        const testsupport::Watchdog rowGuard(QString::fromStdString(what), 300000);
        const bool isSave =
            row.path.endsWith(QLatin1String("Save As Default"), Qt::CaseInsensitive);
        const bool isRestore =
            row.path.contains(QLatin1String("Restore Default"), Qt::CaseInsensitive);
        if (kExcused.contains(row.name)) {
            row.verdict = QStringLiteral("excused: ") + kExcused[row.name];
            continue;
        }
        if (isSave) {
            row.verdict = QStringLiteral("the next start of every row of its menu");
            continue;
        }
        if (row.place.isEmpty()) {
            row.verdict = QStringLiteral("FAULT: governs nothing the table knows");
            continue;
        }
        if (!only.isEmpty() && !QString::fromStdString(what).contains(only)) {
            row.verdict = QStringLiteral("not taken");
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        withRecalledTrace = row.name == QLatin1String("mnu2DOptionsColorsRecalled");
        // From a start with no settings stored, on the description a start loads.
        stop();
        resetAll();
        removeUserFolders();
        start();
        QAction* a = item(row.window, row.name);
        if (a == nullptr) {
            row.verdict = QStringLiteral("FAULT: item not found");
            continue;
        }
        // A restore item brings back what the window showed before the menu's first setting
        // changed.
        QAction* first = nullptr;
        if (isRestore) {
            QWidget* w =
                row.window.isEmpty() ? static_cast<QWidget*>(cc()) : openWindow(row.window);
            QMenu* holder = nullptr;
            for (QMenu* m : w->findChildren<QMenu*>()) {
                if (m->actions().contains(a)) {
                    holder = m;
                }
            }
            for (QAction* s : holder ? holder->actions() : QList<QAction*>()) {
                if (!s->isSeparator() && s->menu() == nullptr && s != a) {
                    first = s;
                    break;
                }
            }
        }
        const QByteArray before = observe(row.place);
        a = item(row.window, row.name);
        if (first != nullptr) {
            first = item(row.window, first->objectName());
            changing([first] { first->trigger(); });
            a = item(row.window, row.name);
        }
        const QByteArray changedOnce = isRestore ? observe(row.place) : QByteArray();
        a = item(row.window, row.name);
        const bool wasChecked = a->isChecked();
        QByteArray reference = before;
        changing([a] { a->trigger(); });
        QByteArray after = observe(row.place);
        // A choice already made: another of its menu first.
        if (after == before && wasChecked && !isRestore) {
            QWidget* w =
                row.window.isEmpty() ? static_cast<QWidget*>(cc()) : openWindow(row.window);
            QStringList others;
            for (QMenu* m : w->findChildren<QMenu*>()) {
                if (m->actions().contains(item(row.window, row.name))) {
                    for (QAction* s : m->actions()) {
                        if (s->isCheckable() && s->isEnabled() && s->objectName() != row.name) {
                            others << s->objectName();
                        }
                    }
                }
            }
            for (const QString& other : others) {
                QAction* s = item(row.window, other);
                changing([s] { s->trigger(); });
                const QByteArray elsewhere = observe(row.place);
                if (elsewhere == before) {
                    continue;
                }
                a = item(row.window, row.name);
                changing([a] { a->trigger(); });
                after = observe(row.place);
                reference = elsewhere;
                break;
            }
        }
        if (isRestore) {
            row.verdict = changedOnce == before
                              ? QStringLiteral("FAULT: its first item changes nothing")
                          : after == before ? QStringLiteral("restores")
                                            : QStringLiteral("FAULT: does not restore");
            continue;
        }
        if (after == reference) {
            if (!qEnvironmentVariable("TARVO_EVERYSETTING_PICTURES").isEmpty()) {
                QFile a1(qEnvironmentVariable("TARVO_EVERYSETTING_PICTURES") + QLatin1Char('/') +
                         row.name + QStringLiteral("-same.png"));
                if (a1.open(QIODevice::WriteOnly)) {
                    a1.write(after);
                }
            }
            row.verdict = QStringLiteral("FAULT: changes nothing in ") + row.place + " (" +
                          port->seen.join(", ") + ")";
            continue;
        }
        // Saved as the default of its menu, then a new start.
        QAction* save = nullptr;
        QWidget* w = row.window.isEmpty() ? static_cast<QWidget*>(cc()) : openWindow(row.window);
        for (QAction* s : w->findChildren<QAction*>()) {
            if (dialogroads::plain(s->text()).compare(QLatin1String("Save As Default"),
                                                      Qt::CaseInsensitive) == 0) {
                save = s;
            }
        }
        if (save == nullptr) {
            row.verdict = QStringLiteral("FAULT: no Save as Default beside it");
            continue;
        }
        save->trigger();
        restart();
        const QByteArray again = observe(row.place);
        if (again != after && !qEnvironmentVariable("TARVO_EVERYSETTING_PICTURES").isEmpty()) {
            const QString at =
                qEnvironmentVariable("TARVO_EVERYSETTING_PICTURES") + QLatin1Char('/') + row.name;
            QFile a1(at + QStringLiteral("-after.png"));
            if (a1.open(QIODevice::WriteOnly)) {
                a1.write(after);
            }
            QFile a2(at + QStringLiteral("-again.png"));
            if (a2.open(QIODevice::WriteOnly)) {
                a2.write(again);
            }
        }
        row.verdict = again == after ? QStringLiteral("seen, and again at the next start")
                                     : QStringLiteral("FAULT: not the same at the next start: ") +
                                           difference(after, again);
        std::cout << what << ": " << row.verdict.toStdString() << " (" << clock.elapsed() << " ms)"
                  << std::endl;
    }

    QStringList faults;
    int passing = 0;
    for (const SettingRow& row : rows) {
        const QString line =
            (row.window.isEmpty() ? QStringLiteral("Control Center") : row.window) +
            QStringLiteral(": ") + row.path + QStringLiteral(" [") + row.place +
            QStringLiteral("] ") + row.verdict;
        std::cout << line.toStdString() << '\n';
        if (row.verdict.startsWith(QLatin1String("FAULT"))) {
            faults << line;
        } else if (!row.verdict.startsWith(QLatin1String("excused"))) {
            ++passing;
        }
    }
    std::cout << "part " << GetParam() << " of " << all.size() << " settings: " << rows.size()
              << " rows, " << passing << " seen\n";
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, EverySettingPart, ::testing::Range(0, kParts));

}  // namespace
