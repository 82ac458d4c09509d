/*
 * Supplies the picker's two fixed texts, passing a French string to text::localized on each call.
 */
#include "platform/FolderPicker.h"

#include "text/Localization.h"

namespace lumaro {

std::string FolderPicker::prompt()
{
    return text::localized("Surveiller");
}

std::string FolderPicker::message()
{
    return text::localized("Choisissez un dossier dont Lumaro renommera les nouveaux fichiers.");
}

} // namespace lumaro
