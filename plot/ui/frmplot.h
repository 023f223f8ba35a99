#pragma once

#include "plot/ui/plot2ddraw.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

class QVBoxLayout;

// A picture box: shows its persistent image and reports resizes.
class PlotPicture : public QWidget {
    Q_OBJECT
public:
    explicit PlotPicture(QImage* image, QWidget* parent = nullptr);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage* m_image;
};

// The plot window. Only the 2D pattern role ("2") is drawn so far: the polar plot on picPlot
// and the data panel on picData below it.
class FrmPlot : public QWidget {
    Q_OBJECT
public:
    explicit FrmPlot(const QString& tag, QWidget* parent = nullptr);
    ~FrmPlot() override;

    PlotView& view() { return m_view; }
    const QString& strTag() const { return m_view.strTag; }
    PlotPicture* picPlot() const { return m_picPlot; }
    PlotPicture* picData() const { return m_picData; }

    // Resizes the two images to their pictures and redraws the role in full.
    void relayoutAndRedraw();
    // Sizes picData to the panel's rows and shows or hides it.
    void syncDataPanel();

private:
    PlotView m_view;
    PlotPicture* m_picPlot;
    PlotPicture* m_picData;
    QVBoxLayout* m_layout;
};

// The open windows by role (null when closed).
FrmPlot*& frm2DPlot();
bool Plot2DOpen();

// Opens or refreshes the 2D plot window.
void Show2DPlot();
void Reopen2DPlot();
void Unload2DPlot();

// The full redraw and layout of a role on its window's pictures (only "2" draws so far).
void RedrawPlotRole(FrmPlot& window, bool f1, bool f2, bool f3, bool f4, bool f5);
void LayoutPlotRole(FrmPlot& window);

// Colour and size choices and the clipboard copy of a plot window.
void ChoosePlotColor(int32_t& colour, FrmPlot& window, bool background);
void ChoosePlotSize(FrmPlot& window, int32_t slot);
void CopyPlotToClipboard(FrmPlot& window, bool withData);
void ClearClipboard(bool& failed);
void PutBitmapOnClipboard(const QImage& picture, bool& failed);
void ShowClipboardError(const QString& operation, int32_t errNumber, const QString& errText);

// Installs the plot module's answer to the common services' plot calls.
void installPlotPort();
