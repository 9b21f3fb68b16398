#pragma once

#include "runtime/navigator.h"
#include "shared/widgets/sheets/choice_list.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

namespace vudar::widgets {

// Shows a titled choice sheet and completes with the chosen row's value, none when dismissed.
QCoro::Task<std::optional<QString>> chooseInSheet(QPointer<rt::Navigator> navigator, QString title, QList<Choice> choices,
                                                  QString icon = {});

} // namespace vudar::widgets
