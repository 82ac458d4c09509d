/*
 * Controls start from what is stored or registered, write a change as soon as it is made, and
 * return to the real value when the write fails, so there is no save step. The two text fields
 * share one path: trim, compare with the stored value, store, then ask for a new model check. The
 * result of that check comes back through modelStatusChanged to showModelStatus, which decides
 * what the model section displays. Handlers that put a checkbox back block its signals, as the
 * correction would otherwise count as another choice.
 */
#include "ui/GeneralSettings.h"

#include "model/AppModel.h"
#include "platform/Autostart.h"
#include "platform/OpenAiModelServer.h"
#include "ui/Icons.h"
#include "ui/SettingsSection.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumaro::ui {

GeneralSettings::GeneralSettings(AppModel& model, const Autostart& autostart, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , autostart_(autostart)
{
    setObjectName(QStringLiteral("generalSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    buildSwitches();
    buildModel();
    layout->addStretch(1);
    // Both sections must exist by now, since showModelStatus writes to their widgets. The direct
    // call draws the present status, and the signal brings the later ones.
    connect(&model_, &AppModel::modelStatusChanged, this, &GeneralSettings::showModelStatus);
    showModelStatus();
}

void GeneralSettings::buildSwitches()
{
    auto* section = new SettingsSection(QString(), QStringLiteral("switchesSection"), this);
    launchAtLogin_ = new QCheckBox(localized("Ouvrir à la connexion"), section);
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    // Read once: afterwards the switch changes only by the user or after a failure.
    launchAtLogin_->setChecked(autostart_.isRegistered());
    // Connected after the first setChecked, so drawing the initial state does not register or
    // remove anything. The notification switch below keeps the same order.
    connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralSettings::setLaunchAtLogin);
    notify_ = new QCheckBox(localized("Notifier les renommages automatiques"), section);
    notify_->setObjectName(QStringLiteral("notifyAutomatic"));
    notify_->setChecked(model_.notifyAutomatic());
    connect(notify_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_.setNotifyAutomatic(on))
            return;
        // Unblocked, setChecked would emit toggled and call this handler again with the stored
        // value.
        const QSignalBlocker block(notify_);
        notify_->setChecked(model_.notifyAutomatic());
    });
    section->form().addRow(launchAtLogin_);
    section->form().addRow(notify_);
    layout()->addWidget(section);
}

void GeneralSettings::setLaunchAtLogin(bool on)
{
    try {
        if (on)
            autostart_.registerEntry();
        else
            autostart_.unregisterEntry();
    } catch (const AutostartError& error) {
        model_.reportError(error.what(), error.cause());
        // Putting the switch back is no new choice of the user's: nothing is tried again.
        const QSignalBlocker block(launchAtLogin_);
        // The entry is asked again instead of taking the opposite of the request, so the switch is
        // right whichever state the failed call left behind.
        launchAtLogin_->setChecked(autostart_.isRegistered());
    }
}

// Makes an icon with a text beside it and hands both labels back through the reference parameters.
// The returned widget holds them, so showing or hiding it acts on the pair.
QWidget* GeneralSettings::statusLine(const QString& objectName, QLabel*& icon, QLabel*& text)
{
    auto* line = new QWidget(this);
    line->setObjectName(objectName);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    icon = new QLabel(line);
    icon->setFixedSize(18, 18);
    text = new QLabel(line);
    // The text's object name is derived from the line's: modelUnavailable gives
    // modelUnavailableText.
    text->setObjectName(objectName + QStringLiteral("Text"));
    // A status reason may hold any characters; Qt's automatic detection could take some of them
    // for markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Keeps the icon level with the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

void GeneralSettings::buildModel()
{
    auto* section = new SettingsSection(localized("Intelligence"), QStringLiteral("modelSection"), this);
    QFormLayout& form = section->form();
    // Both status lines are built here and showModelStatus shows at most one of them. The
    // unavailable line gets its text there too, as the reason changes with the status.
    available_ = statusLine(QStringLiteral("modelAvailable"), availableIcon_, availableText_);
    availableText_->setText(localized("Modèle local disponible"));
    form.addRow(available_);
    unavailable_ = statusLine(QStringLiteral("modelUnavailable"), reasonIcon_, reason_);
    form.addRow(unavailable_);
    fallbackNote_ = SettingsSection::caption(localized("Lumaro utilise alors les premières lignes du texte lu."),
        QStringLiteral("modelFallbackNote"), false, section);
    form.addRow(fallbackNote_);
    recheck_ = new QPushButton(localized("Vérifier à nouveau"), section);
    recheck_->setObjectName(QStringLiteral("recheckModel"));
    recheck_->setAutoDefault(false);
    connect(recheck_, &QPushButton::clicked, this, &GeneralSettings::refreshModel);
    auto* recheckRow = new QHBoxLayout;
    recheckRow->addWidget(recheck_);
    recheckRow->addStretch(1);
    form.addRow(recheckRow);

    endpoint_ = new QLineEdit(verbatim(model_.modelEndpoint()), section);
    endpoint_->setObjectName(QStringLiteral("modelEndpoint"));
    endpoint_->setPlaceholderText(verbatim(AppSettings::defaultModelEndpoint()));
    form.addRow(localized("Adresse du serveur de modèle"), endpoint_);
    endpointMessage_ = SettingsSection::caption(
        localized("Adresse refusée : seules les adresses de cet ordinateur sont acceptées."),
        QStringLiteral("endpointMessage"), true, section);
    // An address edited by hand in the settings file is judged as one typed here would be.
    endpointMessage_->setVisible(!OpenAiModelServer::isAcceptedEndpoint(model_.modelEndpoint()));
    form.addRow(endpointMessage_);
    modelName_ = new QLineEdit(verbatim(model_.modelName()), section);
    modelName_->setObjectName(QStringLiteral("modelName"));
    modelName_->setPlaceholderText(localized("Le premier modèle du serveur"));
    form.addRow(localized("Nom du modèle"), modelName_);
    // editingFinished comes on Enter or when the field loses focus, so an address is not judged or
    // stored at each keystroke.
    connect(endpoint_, &QLineEdit::editingFinished, this, &GeneralSettings::storeEndpoint);
    // textEdited reports typing but not setText. The refusal therefore goes away once the user
    // starts correcting the address, and text set by the code leaves it alone.
    connect(endpoint_, &QLineEdit::textEdited, endpointMessage_, &QWidget::hide);
    connect(modelName_, &QLineEdit::editingFinished, this, &GeneralSettings::storeModelName);

    form.addRow(SettingsSection::caption(localized("Tout est traité sur cet ordinateur. Lumaro n'a pas accès au réseau."),
        QStringLiteral("modelClosing"), false, section));
    layout()->addWidget(section);
}

// There are three outcomes. An available model shows the green line alone. An unavailable one with
// an accepted address shows the reason, the fallback note and the re-check button. With a refused
// address the note and the button remain, but the reason is hidden.
void GeneralSettings::showModelStatus()
{
    const auto& status = model_.modelStatus();
    const QPalette& palette = this->palette();
    available_->setVisible(status.isAvailable());
    // A refused address already says why there is no model; the status's own reason would
    // read as if this computer lacked something.
    const bool addressRefused = !OpenAiModelServer::isAcceptedEndpoint(model_.modelEndpoint());
    unavailable_->setVisible(!status.isAvailable() && !addressRefused);
    fallbackNote_->setVisible(!status.isAvailable());
    recheck_->setVisible(!status.isAvailable());
    if (status.isAvailable()) {
        const QColor green = Styles::colour(Styles::ColourRole::green, palette);
        availableIcon_->setPixmap(Icons::tinted(Symbol::modelAvailable, green, 16, devicePixelRatioF()));
        // A copy of the label's own palette is changed, so its other colours stay as they were.
        QPalette tinted = availableText_->palette();
        tinted.setColor(QPalette::WindowText, green);
        availableText_->setPalette(tinted);
    } else {
        reasonIcon_->setPixmap(Icons::tinted(Symbol::simpleMode,
            Styles::colour(Styles::ColourRole::primary, palette), 16, devicePixelRatioF()));
        reason_->setText(verbatim(status.reason()));
    }
}

void GeneralSettings::refreshModel()
{
    // The coordinator owns the check; the section follows modelStatus when it lands.
    model_.refreshModelStatus();
}

// The steps run from cheapest to last: an empty field becomes the default, an unchanged address
// ends here, a refused one is not stored, and only a stored one leads to a new check.
void GeneralSettings::storeEndpoint()
{
    std::string endpoint = endpoint_->text().trimmed().toStdString();
    // An emptied field is the default server again, as its placeholder says.
    if (endpoint.empty()) {
        endpoint = AppSettings::defaultModelEndpoint();
        endpoint_->setText(verbatim(endpoint));
    }
    // The field also reports the end of editing when nothing was changed; that must not cause a
    // write and a model check.
    if (endpoint == model_.modelEndpoint())
        return;
    if (!OpenAiModelServer::isAcceptedEndpoint(endpoint)) {
        // The refused text stays in the field to be corrected, while the stored address remains
        // the one in use.
        endpointMessage_->show();
        return;
    }
    endpointMessage_->hide();
    // After a failed write the field shows the stored address again. setText does not emit
    // editingFinished, so this does not start another attempt.
    if (!model_.setModelEndpoint(endpoint)) {
        endpoint_->setText(verbatim(model_.modelEndpoint()));
        return;
    }
    refreshModel();
}

void GeneralSettings::storeModelName()
{
    // An empty name is stored as such, unlike an empty address, and the placeholder then tells
    // which model is meant. Added spaces alone count as no change.
    const std::string name = modelName_->text().trimmed().toStdString();
    if (name == model_.modelName())
        return;
    if (!model_.setModelName(name)) {
        modelName_->setText(verbatim(model_.modelName()));
        return;
    }
    refreshModel();
}

} // namespace lumaro::ui
