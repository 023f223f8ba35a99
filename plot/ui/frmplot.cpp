#include "plot/ui/frmplot.h"

#include "common/dialogport.h"
#include "common/plotport.h"
#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "plot/plot2dpanel.h"
#include "plot/plotchoices.h"
#include "plot/plotcursor.h"
#include "plot/plotlayout.h"
#include "plot/ui/plotsurface.h"
#include "results/patternlayout.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

PlotPicture::PlotPicture(QImage* image, QWidget* parent) : QWidget(parent), m_image(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotPicture::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter p(this);
    if (m_image && !m_image->isNull()) {
        p.drawImage(0, 0, *m_image);
    }
}

void PlotPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

FrmPlot::FrmPlot(const QString& tag, QWidget* parent) : QWidget(parent) {
    m_view.strTag = tag;
    m_view.windowFontSize = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    setAttribute(Qt::WA_DeleteOnClose);
    m_picPlot = new PlotPicture(&m_view.plotImage, this);
    m_picData = new PlotPicture(&m_view.dataImage, this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_picPlot, 1);
    m_layout->addWidget(m_picData, 0);
    m_view.changed = [this] {
        m_picPlot->update();
        m_picData->update();
    };
    connect(m_picPlot, &PlotPicture::resized, this, [this] { relayoutAndRedraw(); });
    if (tag == QLatin1String("2")) {
        InitTraceLineStyles();
        setWindowTitle(QStringLiteral("2D Plot"));
    }
    syncDataPanel();
    resize(560, 700);
}

FrmPlot::~FrmPlot() {
    if (frm2DPlot() == this) {
        frm2DPlot() = nullptr;
    }
}

void FrmPlot::syncDataPanel() {
    QFont f = font();
    const double size = plotOptions().DataBoxFontSize2D > 0 ? plotOptions().DataBoxFontSize2D
                                                            : m_view.windowFontSize;
    f.setPointSizeF(size);
    const int lineH = QFontMetrics(f).height();
    m_picData->setFixedHeight(static_cast<int>(std::lround((kPanelRows + 0.5) * lineH)));
    m_picData->setVisible(m_view.pblnDataOn);
}

void FrmPlot::relayoutAndRedraw() {
    m_view.plotImage = makePlotImage(m_picPlot->width(), m_picPlot->height());
    m_view.dataImage =
        m_view.pblnDataOn ? makePlotImage(m_picData->width(), m_picData->height()) : QImage();
    LayoutPlotRole(*this);
    RedrawPlotRole(*this, true, false, false, true, true);
}

FrmPlot*& frm2DPlot() {
    static FrmPlot* window = nullptr;
    return window;
}

bool Plot2DOpen() {
    return frm2DPlot() != nullptr;
}

void LayoutPlotRole(FrmPlot& window) {
    if (window.strTag() == QLatin1String("2") && !window.view().plotImage.isNull()) {
        PlotSurface s(&window.view().plotImage);
        Layout2DPlot(s, false, 0, window.view().windowFontSize);
    }
}

void RedrawPlotRole(FrmPlot& window, bool f1, bool f2, bool f3, bool f4, bool f5) {
    if (window.strTag() != QLatin1String("2")) {
        return;
    }
    (void)f2;
    (void)f3;
    Redraw2DView(window.view(), false, f1, f4, f5, false);
}

void Show2DPlot() {
    Plot2DData& d = plot2DData();
    d.SliceIndex = std::max(1, d.SliceIndex);
    plot2DGeometry().OuterRingInUse = AutoOuterRingValue();
    if (FrmPlot* w = frm2DPlot()) {
        w->raise();
        Redraw2DView(w->view(), false, true, true, true, false);
        return;
    }
    auto* w = new FrmPlot(QStringLiteral("2"));
    frm2DPlot() = w;
    w->show();
    w->relayoutAndRedraw();
}

void Unload2DPlot() {
    if (FrmPlot* w = frm2DPlot()) {
        frm2DPlot() = nullptr;
        w->close();
    }
}

void Reopen2DPlot() {
    if (Plot2DOpen()) {
        Unload2DPlot();
        Show2DPlot();
    }
}

namespace {

VArray<int32_t, 1>* sizeTable(const QString& role) {
    PlotColorTables& t = plotTables();
    if (role == QLatin1String("2")) {
        return &t.Plot2DSizes;
    }
    if (role == QLatin1String("3")) {
        return &t.Plot3DSizes;
    }
    if (role == QLatin1String("S")) {
        return &t.SWRSizes;
    }
    if (role == QLatin1String("V")) {
        return &t.ViewAntennaSizes;
    }
    return nullptr;
}

}  // namespace

void ChoosePlotColor(int32_t& colour, FrmPlot& window, bool background) {
    auto c = static_cast<uint32_t>(colour);
    if (dialogs().chooseColor(c)) {
        colour = static_cast<int32_t>(c);
    }
    if (window.strTag() == QLatin1String("2")) {
        Redraw2DView(window.view(), false, background, true, false, false);
    }
}

void ChoosePlotSize(FrmPlot& window, int32_t slot) {
    const QString role = window.strTag();
    VArray<int32_t, 1>* table = sizeTable(role);
    if (!table || !table->isAllocated() || slot < table->LBound(1) || slot > table->UBound(1)) {
        return;
    }
    const QString name = PlotSizeName(role, slot);
    int selected = (*table)(slot);
    bool changed = false;
    bool cancelled = false;
    const int before = selected;
    GetChoice(3, QStringLiteral("Size or Width Selection"), QStringLiteral("Choose ") + name,
              selected, changed, cancelled, false, PlotSizeCaptions(role, slot));
    if (cancelled || !changed || selected == before) {
        return;
    }
    (*table)(slot) = selected;
    if (role == QLatin1String("2")) {
        Redraw2DView(window.view(), false, true, true, false, true);
    }
}

void ShowClipboardError(const QString& operation, int32_t errNumber, const QString& errText) {
    MsgBox(ClipboardErrorText(operation, errNumber, errText), mb::Information);
}

void ClearClipboard(bool& failed) {
    failed = false;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        failed = true;
        ShowClipboardError(QStringLiteral("Clear"), 521, QStringLiteral("Can't open Clipboard"));
        return;
    }
    cb->clear();
}

void PutBitmapOnClipboard(const QImage& picture, bool& failed) {
    ClearClipboard(failed);
    if (failed) {
        return;
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (picture.isNull()) {
        failed = true;
        ShowClipboardError(QStringLiteral("SetData"), 380,
                           QStringLiteral("Invalid property value"));
        return;
    }
    cb->setImage(picture);
}

void CopyPlotToClipboard(FrmPlot& window, bool withData) {
    PlotView& v = window.view();
    RedrawPlotRole(window, true, false, false, true, true);
    const bool data = withData && !v.dataImage.isNull();
    const int w = v.plotImage.width();
    const int h = v.plotImage.height() + (data ? v.dataImage.height() : 0);
    QImage temp = makePlotImage(w, h);
    {
        QPainter p(&temp);
        p.drawImage(0, 0, v.plotImage);
        if (data) {
            p.drawImage(0, v.plotImage.height(), v.dataImage);
        }
    }
    bool failed = false;
    PutBitmapOnClipboard(temp, failed);
}

namespace {

void copyTable(const VArray<int32_t, 1>& from, VArray<int32_t, 1>& to) {
    if (&from != &to) {
        to = from;
    }
}

// The bar geometry of the current pattern: azimuth and elevation cut points and the 90- and
// 180-degree indexes of the results' pattern layout, bearings from the settings.
BarGeometry currentBarGeometry() {
    const PatternLayout& l = patternLayout();
    BarGeometry g;
    g.bear = cfg().Bear;
    g.index90 = l.UpTo90;
    g.index180 = l.UpTo180;
    g.azPoints = l.CountA;
    g.elPoints = l.CountC;
    g.letter = plotCursor().DisplayedPlotType;
    return g;
}

class QtPlotPort : public PlotPort {
public:
    void Set2DPlotColors(const VArray<int32_t, 1>& colours,
                         const VArray<int32_t, 1>& traceColours) override {
        copyTable(colours, plotTables().Plot2DColors);
        copyTable(traceColours, plotTables().Plot2DTraceColors);
    }
    void Set2DPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().Plot2DSizes);
    }
    void Set3DPlotColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().Plot3DColors);
    }
    void Set3DPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().Plot3DSizes);
    }
    void SetViewAntennaColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().ViewAntennaColors);
    }
    void SetViewAntennaSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().ViewAntennaSizes);
    }
    void SetSWRPlotColors(const VArray<int32_t, 1>& colours) override {
        copyTable(colours, plotTables().SWRColors);
    }
    void SetSWRPlotSizes(const VArray<int32_t, 1>& sizes) override {
        copyTable(sizes, plotTables().SWRSizes);
    }
    void invalidateViewScale() override {}
    void showCurrentResultTrace() override {
        plot2DData().ActiveTrace = 0;
        plot2DData().SelectedComponent = 1;
    }
    void CurrentFieldColumn() override {}
    bool isPlotShown(const QString& role) override {
        return role == QLatin1String("2") && Plot2DOpen();
    }
    void unloadPlot(const QString& role) override {
        if (role == QLatin1String("2")) {
            Unload2DPlot();
        }
    }
    int32_t AzIndexToBearingIndex(int32_t position) override {
        return ::AzIndexToBearingIndex(position, currentBarGeometry());
    }
    int32_t WrapAngleIndex(int32_t position) override {
        return ::WrapAngleIndex(position, currentBarGeometry());
    }
    void Draw2DDataPanel() override {
        if (FrmPlot* w = frm2DPlot()) {
            ::Draw2DDataPanel(w->view(), 2, nullptr, false, false);
        }
    }
};

}  // namespace

void installPlotPort() {
    static QtPlotPort port;
    setPlotPort(&port);
}
