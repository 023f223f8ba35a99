#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// The dialogs of the wire creation tools, of the loop resize, the tapered segmentation, the wire
// insulation and the wire loss, as the tools see them: each fills its form, shows it modally and
// returns the entries. Lengths come back in metres. The program installs the Qt dialogs
// (geometry/ui/qtcreatedialogs.h), tests install fakes; while none is installed every call is
// logged and the tool stops.

struct HelixDialogValues {
    std::array<float, 2> diameters{1, 1};  // end 1, end 2 (end 1 again without spiral)
    int32_t sense = 0;                     // 0 right handed, 1 left handed
    float wireDia = 0;                     // packed diameter-or-gauge
    int32_t segsPerTurn = 8;
    int32_t positionMode = 0;  // 0 centre, 1 end 1, 2 end 2
    std::array<float, 3> position{};
    int32_t axisCode = 3;  // +-1 X, +-2 Y, +-3 Z
    bool extendEnds = false;
    float turns = 5;
    float spacing = 0.2f;
    float length = 1;
    int32_t wireCount = 40;  // with the two end wires when extendEnds
};

struct CatenaryDialogValues {
    std::array<std::array<float, 3>, 2> ends{};  // [end - 1][axis - 1]
    float wireDia = 0;
    int32_t totalSegs = 1;
    int32_t shapeCase = 1;
    float P1 = 0;
    float P2 = 0;
    int32_t replaceWire = 0;
};

struct LoopDialogValues {
    float wireDia = 0;
    int32_t sides = 4;
    int32_t segsPerSide = 7;
    std::array<float, 3> centre{};
    int32_t axis = 1;         // 1 X, 2 Y, 3 Z
    int32_t orientation = 0;  // 0 side, 1 corner toward the reference direction
    float side = 0;
    float circumDia = 0;
    float circumference = 0;
};

struct MeanderDialogValues {
    float width = 0;
    float wireDia = 0;
    std::array<int32_t, 2> segs{1, 1};  // side wires, width wires
    int32_t positionMode = 0;
    std::array<float, 3> position{};
    int32_t axisCode = 1;
    int32_t plane = 0;
    int32_t cycles = 0;
    float totalLength = 0;
    int32_t wireCount = 0;
};

struct TaperDialogValues {
    int32_t wire = 0;
    int32_t endCode = 1;  // 1 end 1, 2 end 2, 0 both
    float minLen = 0;     // metres
    float maxLen = 0;
};

class CreateDialogPort {
public:
    virtual ~CreateDialogPort() = default;
    virtual void ShowHelixDialog(HelixDialogValues& v, bool& cancelled) = 0;
    virtual void ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled) = 0;
    virtual void ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) = 0;
    // wires: one-based wire numbers; factor: new / present value of the chosen dimension.
    virtual void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor,
                                      bool& cancelled) = 0;
    virtual void ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled) = 0;
    // The grid dialog builds its wires itself when accepted.
    virtual void CreateWireGrid(bool& cancelled, int32_t& newCount) = 0;
    virtual void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled) = 0;
    // values: dielectric constant, thickness (metres), loss tangent; in: the current wire's
    // (NaN without one), out: the chosen row's.
    virtual void ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness,
                                 bool& cancelled) = 0;
    // rowMode: for one wire, values (resistivity, permeability) in and out; otherwise the
    // material is applied to every wire. ok is left alone when cancelled.
    virtual void ShowWireLossDialog(bool& ok, bool rowMode, int32_t wire,
                                    std::array<float, 2>& values) = 0;
};

CreateDialogPort& createDialogs();
// nullptr restores the silent port.
void setCreateDialogPort(CreateDialogPort* port);

// The port in use until the dialogs are installed: nothing is shown, the log names the dialog and
// the tool stops as if cancelled. Tests derive their scripted fakes from it.
class SilentCreateDialogs : public CreateDialogPort {
public:
    void ShowHelixDialog(HelixDialogValues& v, bool& cancelled) override;
    void ShowCatenaryDialog(CatenaryDialogValues& v, bool& cancelled) override;
    void ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) override;
    void ShowModifyLoopDialog(const std::vector<int>& wires, double& factor,
                              bool& cancelled) override;
    void ShowMeanderDialog(MeanderDialogValues& v, bool& cancelled) override;
    void CreateWireGrid(bool& cancelled, int32_t& newCount) override;
    void ShowTaperDialog(int32_t wire, TaperDialogValues& v, bool& cancelled) override;
    void ShowInsulDialog(std::array<float, 3>& values, bool& applyThickness,
                         bool& cancelled) override;
    void ShowWireLossDialog(bool& ok, bool rowMode, int32_t wire,
                            std::array<float, 2>& values) override;

protected:
    static void unset(const char* dialog, bool& cancelled);
};

// The Wires grid services that the insulation and wire-loss cell commands use beyond
// WiresWindowPort.
class WireCellPort {
public:
    virtual ~WireCellPort() = default;
    // The grid is on its add-new row.
    virtual bool isAddRow() = 0;
    // Writes a value (in the grid's units) into a column of the current row as if typed.
    // Columns: kColInsul + 0..2 (diel. const, thickness in diameter units, loss tangent),
    // kColLoss (resistivity).
    virtual void SetGridCellValue(int column, float value) = 0;
    virtual void ReBindGrid(bool keepPosition) = 0;
    virtual void refreshGrid() = 0;
};
inline constexpr int kColInsul = 100;
inline constexpr int kColLoss = 200;

WireCellPort& wireCells();
// nullptr restores the silent port.
void setWireCellPort(WireCellPort* port);

// The port in use until the Wires window is installed: not on an add row, a written cell is
// logged and changes nothing. Tests derive their fakes from it.
class SilentWireCells : public WireCellPort {
public:
    bool isAddRow() override { return false; }
    void SetGridCellValue(int column, float value) override;
    void ReBindGrid(bool) override {}
    void refreshGrid() override {}
};
// The description's part of SetGridCellValue: the value goes into the wire of the given
// zero-based row (nothing for a row that is no wire) and the wires are marked changed.
void WriteWireCell(int row, int column, float value);

// Remembered dialog values ("Settings" key, "H1/item1/item2/..."): items 1..needed as numbers.
// False, with items empty, when the entry is missing, shorter than needed or an item is not a
// number.
bool loadDialogNumbers(const QString& key, int needed, std::vector<double>& items);
// Writes the items after the header; failures are ignored.
void saveDialogTexts(const QString& key, const QStringList& items);
// The text a remembered number is written as (local separator).
QString dialogNumberText(double value);
QString dialogNumberText(float value);
QString dialogNumberText(int32_t value);
QString dialogFlagText(bool value);
