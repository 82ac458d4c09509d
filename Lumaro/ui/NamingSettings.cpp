/*
 * Builds the template editor and the generic-names checkbox over one shared AppModel. Any change
 * of the field's text, typed or set by showEvent, runs draftChanged, which validates it, switches
 * between example and message, and writes the pattern to the model if it differs from the stored
 * one. The checkbox writes from its own handler and goes back to the model's value when the write
 * is refused. The constructor leaves the field empty; it is showEvent that brings in the stored
 * template.
 */
#include "ui/NamingSettings.h"

#include "model/AppModel.h"
#include "naming/NameTemplate.h"
#include "naming/NamingPolicy.h"
#include "text/Dates.h"
#include "text/Localization.h"
#include "ui/SettingsSection.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace lumaro::ui {

NamingSettings::NamingSettings(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("namingSettings"));
    // Installed before the sections are built, because both build methods add their section
    // through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    buildTemplate();
    buildGenericOnly();
    layout->addStretch(1);
}

std::string NamingSettings::exampleName(const std::string& draft, std::chrono::system_clock::time_point now)
{
    const NameTemplate pattern { draft };
    if (!pattern.isValid())
        return {};
    NameTemplate::Context sample;
    sample.title = text::localized("Facture EDF octobre 2026");
    sample.date = now;
    sample.kind = ContentSummary::Kind::pdf;
    sample.originalBaseName = "FDP-0502485";
    sample.locale = text::currentLocale();
    const NamingPolicy policy { 60, 255 };
    return policy.fileName(pattern.render(sample), "pdf");
}

void NamingSettings::buildTemplate()
{
    auto* section = new SettingsSection(localized("Modèle de nom"), QStringLiteral("templateSection"), this);
    field_ = new QLineEdit(section);
    field_->setObjectName(QStringLiteral("templateField"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font comes with its own size; taking this widget's keeps the field in
    // scale with the text around it.
    mono.setPointSizeF(font().pointSizeF());
    field_->setFont(mono);
    auto* fieldLabel = new QLabel(localized("Modèle"), section);
    section->form().addRow(fieldLabel, field_);

    exampleLabel_ = new QLabel(localized("Exemple"), section);
    // The field keeps its place whether the example or the message shows.
    fieldLabel->setMinimumWidth(std::max(fieldLabel->sizeHint().width(), exampleLabel_->sizeHint().width()));
    example_ = new QLabel(section);
    example_->setObjectName(QStringLiteral("example"));
    // The example carries what the user typed, and a label left to guess the format could draw
    // text that looks like HTML as markup.
    example_->setTextFormat(Qt::PlainText);
    example_->setWordWrap(true);
    example_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->form().addRow(exampleLabel_, example_);
    message_ = SettingsSection::caption(QString(), QStringLiteral("templateMessage"), true, section);
    section->form().addRow(QString(), message_);
    section->setFooter(localized("Jetons : {title}, {date}, {date:dd-MM-yyyy}, {kind}, {original}. {title} est "
                                 "obligatoire."),
        QStringLiteral("templateFooter"));
    layout()->addWidget(section);

    // textChanged also fires for setText, unlike textEdited, and showEvent counts on that to
    // validate the stored template it puts in.
    connect(field_, &QLineEdit::textChanged, this, &NamingSettings::draftChanged);
    // Return changes no text, so it needs its own connection. If an earlier store failed, the
    // draft still differs from the stored pattern and Return tries it again.
    connect(field_, &QLineEdit::returnPressed, this, &NamingSettings::draftChanged);
}

void NamingSettings::buildGenericOnly()
{
    auto* section = new SettingsSection(QString(), QStringLiteral("genericSection"), this);
    genericOnly_ = new QCheckBox(localized("Ne renommer que les noms génériques"), section);
    genericOnly_->setObjectName(QStringLiteral("genericOnly"));
    genericOnly_->setChecked(model_.genericOnly());
    connect(genericOnly_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_.setGenericOnly(on))
            return;
        // Without the blocker, setting the box back would emit toggled and call setGenericOnly a
        // second time from inside this handler.
        const QSignalBlocker block(genericOnly_);
        genericOnly_->setChecked(model_.genericOnly());
    });
    section->form().addRow(genericOnly_);
    section->setFooter(localized("« Capture d’écran… », « IMG_1234 », « Sans titre », identifiants… Les fichiers "
                                 "déjà bien nommés sont laissés tels quels."),
        QStringLiteral("genericFooter"));
    layout()->addWidget(section);
}

void NamingSettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing starts again from the stored template: an invalid text left behind goes.
    {
        // Only shows the model's value; an unblocked toggled would write that same value back.
        const QSignalBlocker block(genericOnly_);
        genericOnly_->setChecked(model_.genericOnly());
    }
    const QString stored = verbatim(model_.templatePattern());
    // setText with an identical text emits no textChanged, so the check is called directly. That
    // also renews the example, whose date is the current moment.
    if (field_->text() == stored)
        draftChanged();
    else
        field_->setText(stored);
}

void NamingSettings::draftChanged()
{
    const std::string draft = field_->text().toStdString();
    const NameTemplate pattern { draft };
    std::string problem;
    try {
        pattern.validate();
    } catch (const NameTemplate::ValidationError& error) {
        problem = error.description();
    }
    const bool valid = problem.empty();
    exampleLabel_->setVisible(valid);
    example_->setVisible(valid);
    message_->setVisible(!valid);
    if (!valid) {
        message_->setText(verbatim(problem));
        // Leaves before the store below, so an invalid draft never replaces the stored template.
        return;
    }
    example_->setText(verbatim(exampleName(draft)));
    // Writing what is already stored would only put a default into the file.
    if (draft == model_.templatePattern())
        return;
    // A draft that cannot be stored stays in the field; the next showing brings back the stored one.
    model_.setTemplatePattern(draft);
}

} // namespace lumaro::ui
