#pragma once

#include "engine/QualityPreset.h"
#include "media/EncodePlan.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The plan of one source's encode as its farm's processes share it: a small
// JSON file that names the source and the proxy, the source as it was
// planned (its identity), the settings, and every step with the part it
// leaves. Steps are numbered from 1: the sound pass first (the longest),
// then the picture chunks in their order. The digest covers what every step
// and the join run, so that a process that plans the source again from the
// same facts can tell that its plan is this one. Pure.
struct FarmPlanFile {
    struct Step {
        qsizetype number = 0;
        EncodeStep::Kind kind = EncodeStep::Kind::wholeSource;
        // The chunk's number, from 0; the frames [firstFrame, firstFrame + frameCount); its seek, if any.
        qint64 chunk = 0;
        qint64 firstFrame = 0;
        qint64 frameCount = 0;
        QString seek;
        // The sound pass: where it starts in the source and how long it lasts, in seconds.
        double soundStart = 0.0;
        double soundSeconds = 0.0;
        // The part's file name in the parts folder.
        QString part;
    };

    // Made new by each plan: who holds the lease.
    QString lease;
    QString source;
    // The chosen output folder, when the proxy does not go beside its source.
    std::optional<QString> outputFolder;
    QString proxyName;
    QString identity;
    QualityPreset preset = QualityPreset::standard;
    bool burnIn = true;
    double chunkSeconds = 0.0;
    int encodes = 1;
    // The whole source in one step: short, or its chunks' seeks missed.
    bool oneStep = false;
    QByteArray digest;
    QList<Step> steps;

    // The steps of plan, with their part names.
    static QList<Step> stepsOf(const EncodePlan& plan);

    QByteArray toJson() const;
    // Nothing when text is no plan; problem says what is wrong with it.
    static std::optional<FarmPlanFile> fromJson(const QByteArray& text, QString* problem);
};
