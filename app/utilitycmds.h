#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The Utilities menu's information displays (dispatcher commands 202-215): folders, ground
// characteristics, running instances, memory, calculation times, version numbers and the
// identification of the last NEC-5 run.

// The list window as these displays use it: rows of one cell (a plain list) or two (name and
// value), each row in its colour (0 black, 255 a problem line).
class UtilityListPort {
public:
    virtual ~UtilityListPort() = default;
    virtual void ShowInfoList(const std::vector<QStringList>& rows,
                              const std::vector<int32_t>& colors, const QString& title) = 0;
};
UtilityListPort& utilityLists();
// Installs a port; the caller keeps ownership. nullptr restores the unset one, which only logs.
void setUtilityListPort(UtilityListPort* port);

// One display's content.
struct InfoList {
    QString title;
    std::vector<QStringList> rows;
    std::vector<int32_t> colors;  // by row; missing rows are black
};

InfoList FolderInfo();          // 202 "Folders"
InfoList GroundInfo();          // 205 "Ground Characteristics"
InfoList InstanceInfo();        // 207 "Instances"
InfoList MemoryInfo();          // 208 "Memory Information"
QString CalculationTimeText();  // 212, a message box
InfoList VersionInfo();         // 213 "Version Numbers"
InfoList Nec5IdInfo();          // 215 "NEC-5 ID"

// "12,345 MB": whole megabytes grouped by thousands (the separator that is not the decimal one).
QString FormatMB(int32_t mb);
// One decimal, the user's decimal separator.
QString FormatSeconds(float seconds);

// Shows the display of a Utilities command; any other code does nothing.
void ShowUtilityInfo(int32_t code);
