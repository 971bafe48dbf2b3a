#pragma once

namespace sn::launcher {

// The launcher's own fixed texts.
inline constexpr const char* kAlreadyRunningText = "Приложение уже запущено!";
inline constexpr const char* kRunAsAdministratorText =
    "Запустите программу от имени администратора!";
inline constexpr const char* kOpenItemText = "Открыть ";  // the trailing blank belongs to it
inline constexpr const char* kExitItemText = "Выход";
inline constexpr const char* kTrayTipText = "SNService";

// The per-logon single-instance guard.
inline constexpr const char* kInstanceMutexName = "mutexsnlaun";

}  // namespace sn::launcher
