/*
 * Prepares one item of a conversion session and undoes its changes afterwards. Prepare builds the
 * reader and writer from the options and pairs columns by name when no field list is stored. It
 * refuses a target that is the source table or a view, then sets up either a key-range comparison
 * or a resume point, and finally wraps the reader in a row range. Across a run, clearedTargets_
 * and setContext_ record which targets were already emptied, so BeginRun precedes the run's first
 * item. DoAfterDataReaderOpen follows opening the reader, and EndItem restores the load type and
 * foreign key checks.
 */
#include "engine/convert_item.h"

#include <cstdio>

#include "dac/connection.h"
#include "db/table_struct.h"
#include "engine/bad_file_creator.h"
#include "engine/convert_status.h"
#include "engine/copy_resume.h"
#include "engine/copy_verifier.h"
#include "engine/data_reader.h"
#include "engine/data_writer.h"
#include "engine/db_writer.h"
#include "engine/diff_sync.h"
#include "engine/filter_data_reader.h"
#include "log/log.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/field_auto_map.h"
#include "base/text.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// Each preparation stage is logged at debug level, so the last logged step shows where a failure
// happened.
void Step(const char* name) { GetLogger("Global").Debug(std::string("\"") + name + "\""); }

}  // namespace

TConvertItem::TConvertItem()
    : badFileCreator_(std::make_unique<TBadFileCreator>()),
      verifier_(std::make_unique<TCopyVerifier>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Configure(TSourceOptions* source, TDestOptions* dest,
                             TConvertRowsSelectOptions* rows, TConvertMiscOptions* misc) {
  source_ = source;
  dest_ = dest;
  rows_ = rows;
  misc_ = misc;
}

void TConvertItem::BeginRun() {
  clearedTargets_.clear();
  // A fresh context drops the previous run's tables, emptied set and checks-off flag.
  setContext_ = TSetWriteContext();
}

void TConvertItem::SetRunTables(std::set<std::string> tables) {
  setContext_.Tables = std::move(tables);
}

std::string TConvertItem::TargetKey() const {
  const std::optional<TTableLocation> target = dest_->WriteTable();
  if (!target) return "";
  // Both parts are trimmed, so stray spaces around a name still give one key.
  return Trim(target->Schema) + "." + Trim(target->Table);
}

void TConvertItem::WriterStarted() {
  const auto* writer = dynamic_cast<const TDBWriter*>(writer_);
  // Only a database writer in Replace mode clears its target, so only such items mark their key as
  // cleared.
  if (!writer || !SameText(writer->ImportMode(), "Replace")) return;
  const std::string key = TargetKey();
  if (!key.empty()) clearedTargets_.insert(key);
}

void TConvertItem::EmptyTargetAhead() {
  Prepare();
  auto* writer = dynamic_cast<TUniDBWriter*>(writer_);
  // A writer that would not clear the target, because of its mode or because the key was already
  // cleared this run, leaves the table alone.
  if (!writer || !writer->ClearsTarget()) return;
  writer->EmptyTarget();
  // Marks the key cleared, so the item's own Prepare later tells the writer not to clear it again.
  WriterStarted();
  // Until its own turn fills it, the table holds no row a key of it could delete.
  if (const std::optional<TTableLocation> target = dest_->WriteTable())
    setContext_.Emptied.insert(Trim(target->Table));
}

void TConvertItem::TurnChecksOff() {
  auto* writer = dynamic_cast<TUniDBWriter*>(writer_);
  // Runs at most once per item: a non-empty savedChecks_ means the checks are already off and the
  // original value is already kept.
  if (!setContext_.ChecksOff || !writer || !writer->Connection() || !savedChecks_.empty()) return;
  checksConnection_ = writer->Connection();
  savedChecks_ = checksConnection_->QueryScalar("SELECT @@session.foreign_key_checks");
  checksConnection_->ExecSQL("SET SESSION foreign_key_checks = 0");
  GetLogger("Global").Info("Foreign key checks are off while " + TargetKey() +
                           " is emptied and filled: its foreign keys form a cycle.");
}

void TConvertItem::EndItem() {
  EndSync();
  setContext_.ChecksOff = false;
  if (savedChecks_.empty() || !checksConnection_) return;
  // savedChecks_ is emptied before the restore, so a failing statement cannot make a later item
  // skip TurnChecksOff.
  const std::string saved = savedChecks_;
  savedChecks_.clear();
  // The restore is skipped when the connection is no longer open.
  if (checksConnection_->Connected())
    checksConnection_->ExecSQL("SET SESSION foreign_key_checks = " + saved);
}

void TConvertItem::Prepare() {
  // Several source items into one target: the columns an earlier item paired by name are
  // that item's own, so each item starts again from the selection it was given.
  if (fieldsPairedByName_ && dest_->SeveralItems) {
    dest_->ClearFields();
    source_->SelectedColumns = selectionBeforePairing_;
  }
  fieldsPairedByName_ = false;
  EndSync();
  // The selection as given, before preparing or pairing changes it, kept so the next item into a
  // shared target can start from its own.
  const std::vector<std::string> givenSelection = source_->SelectedColumns;
  Step("SourceOptions.PrepareConvert");
  source_->PrepareConvert();
  // Every item gets its own writer pass: one that failed before must not leave the next one
  // writing into a writer that never started.
  Step("DestOptions.PrepareConvert");
  dest_->PrepareConvert();
  // An empty field list after preparing means there is no stored mapping, so columns are paired by
  // name and the item remembers it did so.
  if (dest_->FieldNames.empty()) {
    selectionBeforePairing_ = givenSelection;
    PairColumnsByName();
    fieldsPairedByName_ = true;
  }
  Step("DestOptions.DataWriter");
  writer_ = dest_->Writer();
  const std::string key = TargetKey();
  // A target already cleared earlier in this run is added to, not cleared: two Replace items into
  // db.t clear it only for the first. An empty key, meaning no database table, always clears.
  writer_->SetClearsTarget(key.empty() || clearedTargets_.count(key) == 0);
  if (auto* writer = dynamic_cast<TUniDBWriter*>(writer_)) writer->SetSetContext(&setContext_);
  Step("SourceOptions.DataReader");
  reader_ = source_->GetDataReader();
  Step("CheckNotItsOwnTarget");
  // Both checks run before TurnChecksOff and before any clearing, so a refused target is left
  // untouched.
  CheckNotItsOwnTarget();
  CheckTargetIsNoView();
  TurnChecksOff();
  resumeNote_.clear();
  if (VerifyWanted()) {
    Step("TCopyVerifier.BeforeCopy");
    verifier_->BeforeCopy(*source_, *dest_);
  }
  // Comparing by key ranges takes precedence: when it is wanted, no resume point is applied.
  if (SyncWanted()) {
    PrepareSync();
  } else if (misc_ && misc_->Resume) {
    Step("TCopyResume.Apply");
    resumeNote_ = TCopyResume::Apply(*source_, *dest_, rows_);
    GetLogger("Global").Debug(resumeNote_);
  }
  // The verifier treats the item as resumed exactly when Apply returned a note.
  if (VerifyWanted()) verifier_->SetResumed(!resumeNote_.empty());
  Step("ConfigDataReaderWithConvertRowsSelectOptions");
  // The range is applied last, so it wraps the reader as sync or resume left it.
  ApplyRowSelection();
  if (writer_->NeedInitBySourceTableStruct()) {
    Step("FDataWriter.InitBySourceTableStruct");
    writer_->InitBySourceTableStruct(*source_->TableStruct);
  }
  if (writer_->NeedSourceSample()) {
    Step("FDataWriter.ReadSourceSample");
    writer_->ReadSourceSample(source_->SampleRows());
  }
  auto& log = GetLogger("Global");
  log.Debug(source_->Describe());
  log.Debug(dest_->Describe());
  log.Debug(reader_->Describe());
  log.Debug(writer_->Describe());
}

void TConvertItem::CheckNotItsOwnTarget() const {
  const std::optional<TTableLocation> source = source_->ReadTable();
  const std::optional<TTableLocation> target = dest_->WriteTable();
  // Without both locations and their connections, sameness cannot be judged, so the check passes.
  if (!source || !target || !source->Connection || !target->Connection) return;
  TConnection& sourceConnection = *source->Connection;
  TConnection& targetConnection = *target->Connection;
  // Names as the sessions resolve them: an empty schema is the logon's default schema.
  const std::string sourceSchema = sourceConnection.SchemaOrCurrent(source->Schema);
  const std::string targetSchema = targetConnection.SchemaOrCurrent(target->Schema);
  const std::string sourceTable = Trim(source->Table);
  const std::string targetTable = Trim(target->Table);
  if (!SameText(sourceSchema, targetSchema) || !SameText(sourceTable, targetTable)) return;
  // The same names on different servers are different tables.
  if (!targetConnection.SameServerAs(sourceConnection)) return;
  // Names that differ only in letter case are one table where the server folds them.
  if ((sourceSchema != targetSchema || sourceTable != targetTable) &&
      targetConnection.QueryScalar("SELECT @@lower_case_table_names") == "0") {
    return;
  }
  throw Error("The target table " + targetSchema + "." + targetTable +
              " is the source table itself (same server, schema and table): nothing was "
              "cleared or written. Choose another target table.");
}

void TConvertItem::CheckTargetIsNoView() const {
  const std::optional<TTableLocation> target = dest_->WriteTable();
  if (!target || !target->Connection) return;
  TConnection& connection = *target->Connection;
  const std::string schema = connection.SchemaOrCurrent(target->Schema);
  const std::string kind = connection.TableType(schema, Trim(target->Table));
  // An empty type or "BASE TABLE" passes; any other kind, such as a view, fails.
  if (kind.empty() || kind == "BASE TABLE") return;
  throw Error("The target " + schema + "." + Trim(target->Table) + " is a " + LowerCase(kind) +
              ", not a table: nothing is written, cleared or deleted through it. Choose a table "
              "as the target.");
}

void TConvertItem::PairColumnsByName() {
  const std::vector<std::string> targets = dest_->TargetColumnNames();
  if (targets.empty()) return;
  std::vector<std::string> sources;
  for (const auto& position : source_->SelectedColumns) {
    // Selected columns are positions held as text: {"0","2"} over names {id,name,age} gives
    // sources {id,age}, and at() throws on a position out of range.
    sources.push_back(source_->ColumnNames.at(static_cast<std::size_t>(StrToInt(position))));
  }
  // targetOf[i] is the index of sources[i] in targets, negative when no target column matches.
  const std::vector<int> targetOf = AutoMapFields(sources, targets);
  std::vector<std::string> selection;
  std::vector<bool> filled(targets.size(), false);
  // The field list is rebuilt in the order of the kept columns, so the nth kept source column
  // pairs with the nth field.
  dest_->ClearFields();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (targetOf[i] < 0) {
      GetLogger("cmdline").Log(TLogLevel::Warn, "Source column \"" + sources[i] +
                                                    "\" has no target column of its name in " +
                                                    dest_->GetDestDescription() +
                                                    "; its values are not copied.");
      continue;
    }
    selection.push_back(source_->SelectedColumns[i]);
    filled[static_cast<std::size_t>(targetOf[i])] = true;
    TDestItemInfo field;
    field.Name = targets[static_cast<std::size_t>(targetOf[i])];
    dest_->AddStoredField(field);
  }
  if (selection.empty()) {
    throw Error("No source column has a column to go to in " + dest_->GetDestDescription());
  }
  // Target columns no source column reached are reported at Info level and do not fail the item.
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (filled[k]) continue;
    GetLogger("cmdline").Log(
        TLogLevel::Info, "Target column \"" + targets[k] + "\" of " + dest_->GetDestDescription() +
                             " has no source column of its name in " +
                             source_->GetSourceDescription() + "; it takes its default.");
  }
  source_->SelectColumns(std::move(selection));
  // The target is prepared again so it takes the new field list matching the narrowed selection.
  dest_->PrepareConvert();
}

// Comparing only writes nothing, so there is nothing to verify.
bool TConvertItem::VerifyWanted() const { return misc_ && misc_->Verify && !misc_->CompareOnly; }

bool TConvertItem::SyncWanted() const {
  return misc_ && (misc_->DifferencesOnly || misc_->CompareOnly);
}

void TConvertItem::PrepareSync() {
  const bool compareOnly = misc_->CompareOnly;
  auto sync = std::make_unique<TDiffSync>(*source_, *dest_, rows_);
  Step("TDiffSync.Describe");
  // An empty text means the item can be compared by key ranges; otherwise it says why not.
  const std::string obstacle = sync->Describe(compareOnly);
  if (!obstacle.empty()) {
    // Compare-only has no full-copy fallback, so it fails; a copy falls back to copying
    // everything.
    if (compareOnly) {
      throw Error("Cannot compare " + source_->GetSourceDescription() + " with " +
                  dest_->GetDestDescription() + " by key ranges: " + obstacle +
                  ". Nothing was written.");
    }
    GetLogger("cmdline").Log(TLogLevel::Info,
                             "Copying " + source_->GetSourceDescription() +
                                 " in full, not only the differences: " + obstacle + ".");
    return;
  }
  Step("TDiffSync.Compare");
  sync_ = std::move(sync);
  sync_->Compare();
  // A reference dynamic_cast throws std::bad_cast when the writer is not a database writer.
  auto& writer = dynamic_cast<TDBWriter&>(*writer_);
  const bool replaces = SameText(writer.ImportMode(), "Replace");
  long long deleted = 0;
  // Target-only rows are deleted only when copying in Replace mode; other modes keep them and
  // compare-only changes nothing.
  if (!compareOnly && replaces) {
    Step("TDiffSync.DeleteTargetOnlyRows");
    deleted = sync_->DeleteTargetOnlyRows();
  }
  sync_->NarrowReader(compareOnly);
  // The rows read are the missing and differing ones; the target's others stay as they are.
  UseUpsert(*writer.TableStruct(), sync_->TargetKeyColumn());
  syncNote_ = sync_->FoundText(compareOnly, replaces);
  syncText_ = sync_->EndText(compareOnly, replaces, deleted);
  compareDiffers_ = compareOnly && sync_->Differs();
  if (VerifyWanted()) verifier_->SetSynced(replaces);
  GetLogger("Global").Debug(syncNote_);
}

void TConvertItem::UseUpsert(TTableStruct& structure, const std::string& key) {
  upsertStruct_ = &structure;
  // The session's values are kept, and upsertStruct_ marks that EndSync has them to restore.
  savedWriteMode_ = structure.WriteMode;
  savedKeyField_ = structure.KeyField;
  structure.WriteMode = "Upsert";
  structure.KeyField = key;
}

void TConvertItem::EndSync() {
  syncNote_.clear();
  syncText_.clear();
  compareDiffers_ = false;
  sync_.reset();
  // Restores only after UseUpsert ran, so calling EndSync again, as Prepare and EndItem both do,
  // is harmless.
  if (!upsertStruct_) return;
  upsertStruct_->WriteMode = savedWriteMode_;
  upsertStruct_->KeyField = savedKeyField_;
  upsertStruct_ = nullptr;
}

void TConvertItem::Verify(TConvertStatus& status) {
  Step("TCopyVerifier.Verify");
  try {
    const TVerifyOutcome outcome = verifier_->Verify(*source_, *dest_, rows_);
    status.VerifyText = outcome.Summary;
    status.VerifyNote = outcome.Detail;
    status.VerifyFailed = !outcome.Verified;
  } catch (const std::exception& error) {
    // A failed comparison leaves VerifyNote as it was and marks the item as not verified.
    status.VerifyText = std::string("NOT verified: comparing failed: ") + error.what();
    status.VerifyFailed = true;
  }
  // The outputer shows both with the item's end line.
  GetLogger("Global").Debug(status.VerifyNote + " " + status.VerifyText);
}

void TConvertItem::CheckSkipRows(const TDataReader& source) const {
  const long long total = source.RowCount();
  // With 100 rows, SkipRows 100 fails and 99 passes; a count of 0 or less skips the check.
  if (total > 0 && total <= rows_->SkipRows) {
    throw Error("Error: Skip rows (" + std::to_string(rows_->SkipRows) + ") >= Total rows (" +
                std::to_string(total) + ")");
  }
}

void TConvertItem::ApplyRowSelection() {
  rowRangeReader_.reset();
  rangeSource_ = nullptr;
  if (!rows_ || !rows_->IsPart()) return;
  CheckSkipRows(*reader_);
  rangeSource_ = reader_;
  // Reading starts at index SkipRows + 1, so skipping 10 starts at 11, and at most LoadRows rows
  // are passed on.
  rowRangeReader_ =
      std::make_unique<TPartRowDataReader>(reader_, rows_->LoadRows, rows_->SkipRows + 1);
  // From here reader_ is the range wrapper, while rangeSource_ keeps the inner reader for the
  // count checks.
  reader_ = rowRangeReader_.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
  // A database reader counts its rows only as it opens, so the range is checked again here.
  if (rangeSource_) {
    CheckSkipRows(*rangeSource_);
    // A source of unknown size passes the rows to skip now, before the writer clears or
    // writes anything, so one that holds no more rows fails here as a counted one does.
    if (rangeSource_->IsRowCountUnknown()) reader_->GotoIndex(1);
  }
  // The bad-row file takes its columns from the reader as the writer sees it, after any range.
  badFileCreator_->SetReader(*reader_);
  const int readColumns = reader_->ColumnCount();
  const int writeColumns = writer_->WriteColumnCount();
  // Only more read columns than write columns fails; equal or fewer columns pass.
  if (readColumns > writeColumns) {
    // The message with its four numbers is written into 512 bytes, and snprintf cuts anything
    // longer.
    char text[512];
    std::snprintf(text, sizeof text,
                  "ReadColumnCount: %d > WriteColumnCount: %d, "
                  "SourceOptions.SelectedColumnCount: %d, SourceOptions.OriginColumnCount: %d. ",
                  readColumns, writeColumns, static_cast<int>(source_->SelectedColumns.size()),
                  static_cast<int>(source_->ColumnNames.size()));
    throw Error(text);
  }
}

}  // namespace ferrox
