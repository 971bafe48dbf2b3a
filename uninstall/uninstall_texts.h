#pragma once

namespace sn::uninstall {

// The wizard's fixed texts.
inline constexpr const char* kCaptionText = "Удаление Sonaro 5";
inline constexpr const char* kIntroLine1Text =
    "Программа удалит Sonaro 5 с вашего компьютера. Нажмите кнопку \"Далее\", чтобы";
inline constexpr const char* kIntroLine2Text = "продолжить удаление программы.";
inline constexpr const char* kComponentsHeaderText = "Выбор компонентов для удаления";
inline constexpr const char* kComponentsText =
    "Выберите компоненты программы, которые вы хотите удалить.";
inline constexpr const char* kChooseLine1Text = "Выберите компоненты";
inline constexpr const char* kChooseLine2Text = "для удаления:";
inline constexpr const char* kServerBoxText = "Компоненты Sonaro сервера";
inline constexpr const char* kConsoleBoxText = "Программа для прослушивания звонков Sonaro Console";
inline constexpr const char* kRemovingHeaderText = "Подождите. Идёт удаление Sonaro 4...";
inline constexpr const char* kRemovedHeaderText = "Программа Sonaro 5 удалена";
inline constexpr const char* kBackText = "< Назад";
inline constexpr const char* kNextText = "Далее >";
inline constexpr const char* kFinishText = "Готово";
inline constexpr const char* kCancelText = "Отмена";

// Refusals before the wizard opens.
inline constexpr const char* kNoRightText =
    "Для удаления Sonaro 5 нужны права администратора (root) или владельца папки установки.";
inline constexpr const char* kNoRootText = "Папка установки Sonaro 5 не задана полным путём:";
inline constexpr const char* kNoInstallationText = "Установка Sonaro 5 не найдена в папке";

}  // namespace sn::uninstall
