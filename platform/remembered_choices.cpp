/*
 * Each call builds its own QSettings object on one per-user store.
 */
#include "platform/remembered_choices.h"

QSettings rememberedChoices() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Coravel"),
                   QStringLiteral("ZiroviVizur"));
}
