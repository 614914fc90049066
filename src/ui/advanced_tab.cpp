#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "ui/app.h"
#include "ui/grid_place.h"
#include "ui/theme.h"

namespace tarvo {

void App::_build_tab_advanced() {
    QGridLayout* grid = inner_frame_grid(tab_advanced, 14);
    QWidget* frame = grid->parentWidget();
    struct Line {
        const char* text;
        const char* style;
        int below;
    };
    const Line lines[] = {
        {"Advanced Settings", STYLE_SUB, 0},
        {"(These are already wired into encoding)", STYLE_SMALL, 10},
        {"Tip: Most controls are on the Converter tab.", nullptr, 0},
        {"You can extend this tab later (CRF, tile-columns, sharpness, etc.).", nullptr, 0},
    };
    int row = 0;
    for (const Line& line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line.text), frame);
        if (line.style) set_style_name(label, line.style);
        grid_place(grid, label, {row++, 0}, Qt::AlignLeft | Qt::AlignVCenter, 0, line.below);
    }
    // The window's own promise, beside the lines above: in target-size mode the job runs its
    // last pass again while the file comes out larger than the target.
    fit_target_var =
        new QCheckBox(QStringLiteral("Keep the file at or under the target size"), frame);
    fit_target_var->setObjectName(QStringLiteral("fit_target_var"));
    fit_target_var->setChecked(true);
    grid_place(grid, fit_target_var, {row++, 0}, Qt::AlignLeft | Qt::AlignVCenter, 14, 0);
    // Nothing stretches, so the block stays at the top left of the page.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

}  // namespace tarvo
