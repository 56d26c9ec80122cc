/*
 * Turns an encode plan into numbered steps, and the whole plan into JSON text and back. stepsOf
 * fills the step list from an EncodePlan, toJson writes it with the settings, and fromJson
 * rebuilds the plan in another process. Reading is strict where it counts: a wrong format, a step
 * out of sequence or a missing essential gives nothing and a reason, never a half-filled plan.
 */
#include "engine/FarmPlanFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared whole on reading, so a changed text makes plans already written unreadable.
const QString formatName = u"frameloom farm plan 1"_s;

QString kindName(EncodeStep::Kind kind)
{
    switch (kind) {
    case EncodeStep::Kind::audio:
        return u"sound"_s;
    case EncodeStep::Kind::videoChunk:
        return u"picture chunk"_s;
    case EncodeStep::Kind::wholeSource:
        return u"whole source"_s;
    }
    return QString();
}

// Searches kindName's own output, so the two directions cannot disagree. A new kind must join this
// list too, or plans holding it are written but not read back. A missing kind reads as an empty
// name and matches none.
std::optional<EncodeStep::Kind> kindNamed(const QString& name)
{
    for (const EncodeStep::Kind kind :
         {EncodeStep::Kind::audio, EncodeStep::Kind::videoChunk, EncodeStep::Kind::wholeSource}) {
        if (kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// A sound step carries only its times, the other kinds only chunk, frames and seek; the keys left
// out read back as zero or empty.
QJsonObject stepObject(const FarmPlanFile::Step& step)
{
    QJsonObject object{{u"step"_s, step.number}, {u"kind"_s, kindName(step.kind)}, {u"part"_s, step.part}};
    if (step.kind == EncodeStep::Kind::audio) {
        object[u"start_seconds"_s] = step.soundStart;
        object[u"seconds"_s] = step.soundSeconds;
        return object;
    }
    object[u"chunk"_s] = step.chunk;
    object[u"first_frame"_s] = step.firstFrame;
    object[u"frames"_s] = step.frameCount;
    object[u"seek"_s] = step.seek.isEmpty() ? QJsonValue() : QJsonValue(step.seek);
    return object;
}

// A part's name is a plain file name, never a path.
bool isPartName(const QString& name)
{
    // FarmWork appends the name to the parts folder's path, so a slash or a dot name would lead to
    // something other than a file directly in that folder.
    return !name.isEmpty() && !name.contains(u'/') && name != u"."_s && name != u".."_s;
}

std::optional<FarmPlanFile::Step> stepFrom(const QJsonObject& object)
{
    const std::optional<EncodeStep::Kind> kind = kindNamed(object[u"kind"_s].toString());
    FarmPlanFile::Step step;
    step.number = object[u"step"_s].toInteger();
    step.part = object[u"part"_s].toString();
    if (!kind || step.number < 1 || !isPartName(step.part))
        return std::nullopt;
    step.kind = *kind;
    step.soundStart = object[u"start_seconds"_s].toDouble();
    step.soundSeconds = object[u"seconds"_s].toDouble();
    step.chunk = object[u"chunk"_s].toInteger();
    step.firstFrame = object[u"first_frame"_s].toInteger();
    step.frameCount = object[u"frames"_s].toInteger();
    step.seek = object[u"seek"_s].toString();
    return step;
}

} // namespace

QList<FarmPlanFile::Step> FarmPlanFile::stepsOf(const EncodePlan& plan)
{
    QList<Step> steps;
    for (const EncodeStep& encodeStep : plan.steps) {
        Step step;
        // The size before appending plus one: the first step gets 1, the third 3. FarmWork finds a
        // step again at index number - 1.
        step.number = steps.size() + 1;
        step.kind = encodeStep.kind;
        step.chunk = encodeStep.index;
        step.firstFrame = encodeStep.firstFrame;
        step.frameCount = encodeStep.frameCount;
        step.seek = encodeStep.landing ? encodeStep.landing->seek : QString();
        step.soundStart = encodeStep.soundStart;
        step.soundSeconds = encodeStep.soundSeconds;
        // Only the name is kept, since each process encodes in a work folder of its own.
        step.part = QFileInfo(encodeStep.outputPath).fileName();
        steps.append(step);
    }
    return steps;
}

QByteArray FarmPlanFile::toJson() const
{
    QJsonArray stepList;
    for (const Step& step : steps)
        stepList.append(stepObject(step));
    const QJsonObject object{{u"format"_s, formatName},
                             {u"lease"_s, lease},
                             {u"source"_s, source},
                             {u"output_folder"_s, outputFolder ? QJsonValue(*outputFolder) : QJsonValue()},
                             {u"proxy_name"_s, proxyName},
                             {u"source_identity"_s, identity},
                             {u"preset"_s, QualityPresets::rawValue(preset)},
                             {u"burn_in"_s, burnIn},
                             {u"chunk_seconds"_s, chunkSeconds},
                             {u"encodes"_s, encodes},
                             {u"one_step"_s, oneStep},
                             {u"digest"_s, QString::fromLatin1(digest)},
                             {u"steps"_s, stepList}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Sets problem only on failure, and without a null check, so callers must pass a valid pointer.
std::optional<FarmPlanFile> FarmPlanFile::fromJson(const QByteArray& text, QString* problem)
{
    // Text that is not JSON gives an empty object here, which the format check then turns away.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    if (object[u"format"_s].toString() != formatName) {
        *problem = u"it is no plan of this version of Frameloom"_s;
        return std::nullopt;
    }
    FarmPlanFile plan;
    plan.lease = object[u"lease"_s].toString();
    plan.source = object[u"source"_s].toString();
    if (object[u"output_folder"_s].isString())
        plan.outputFolder = object[u"output_folder"_s].toString();
    plan.proxyName = object[u"proxy_name"_s].toString();
    plan.identity = object[u"source_identity"_s].toString();
    const std::optional<QualityPreset> preset = QualityPresets::fromRawValue(object[u"preset"_s].toString());
    plan.burnIn = object[u"burn_in"_s].toBool();
    plan.chunkSeconds = object[u"chunk_seconds"_s].toDouble();
    plan.encodes = object[u"encodes"_s].toInt();
    plan.oneStep = object[u"one_step"_s].toBool();
    plan.digest = object[u"digest"_s].toString().toLatin1();
    for (const QJsonValue value : object[u"steps"_s].toArray()) {
        const std::optional<Step> step = stepFrom(value.toObject());
        // Numbers must run 1, 2, 3 without gaps: after two steps, one numbered 4 is refused and
        // reported as step 3.
        if (!step || step->number != plan.steps.size() + 1) {
            *problem = u"its step %1 is not readable"_s.arg(plan.steps.size() + 1);
            return std::nullopt;
        }
        plan.steps.append(*step);
    }
    // Absent keys have read as empty or zero by now, so these tests catch them as well as bad
    // values.
    const bool complete = !plan.lease.isEmpty() && plan.source.startsWith(u'/') && isPartName(plan.proxyName)
        && preset && plan.chunkSeconds > 0 && plan.encodes >= 1 && !plan.digest.isEmpty() && !plan.steps.isEmpty();
    if (!complete) {
        *problem = u"it lacks some of what a plan holds"_s;
        return std::nullopt;
    }
    // Safe to dereference only because complete includes preset.
    plan.preset = *preset;
    return plan;
}
