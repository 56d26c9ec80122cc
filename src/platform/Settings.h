#pragma once

#include <QString>

#include <optional>

// The per-user settings store (organisation and application "Frameloom").
namespace Settings {

// The text stored under key, or nothing when the key is absent or holds no text.
std::optional<QString> value(const QString& key);
void setValue(const QString& key, const QString& value);

} // namespace Settings
