// The main window's clip editor command: edits the kept ranges and the title picture of the
// selected title.
#include "MainDialog.h"
#include "MainDialogShared.h"

#include "Language.h"
#include "ListDataTile.h"
#include "MediaDialog.h"
#include "TitleFile.h"
#include "TitleRules.h"
#include "treelist/TreeListCtrl.h"
#include "dvdSimpleProject.h"

#include <wx/imaglist.h>

#include <vector>

using namespace main_dialog;

namespace
{

constexpr int kCutMarkerImage = 0; // the first entry of the title list's images
constexpr int kNoImage = -1;

} // namespace

void CMainDialog::OnMenuEdit(wxCommandEvent& event)
{
    OnEditMedia(event);
}

void CMainDialog::OnEditMedia(wxCommandEvent& /*event*/)
{
    if (IsAddingTitles()) return; // rows are still coming in
    if (m_bPreviewOn) {
        StopPreview();
        m_itemPlayView = wxTreeItemId();
    }
    std::vector<wxTreeItemId> const selected = GetSelectedRows();
    if (selected.empty()) return;
    wxTreeItemId const row = selected.front();
    ListDataTile* data = GetRowData(row);
    if (!data || !data->m_pTitle) return;
    TitleFile* title = data->m_pTitle;

    wxString const caption = g_language ? g_language->GetString(txt::kClipEditorTitle) : wxString();
    CMediaDialog dialog(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                        wxString::FromUTF8(title->filePath.c_str()), data->m_lstRanges,
                        data->m_szTitlePicture, 1);
    dialog.SetMediaLength(title->avInfo.duration);
    dialog.ShowModal();
    // OK, Exit and the close box alike hand back the session's ranges and title picture.
    data->m_lstRanges = dialog.m_listSelRange;
    data->m_szTitlePicture = dialog.m_strPicturePath;
    // A session without a snapshot keeps the title's picture second with its picture.
    if (dialog.TitlePictureChanged()) title->titlePicStart = dialog.m_nTitlePicTime;

    m_dTotalMB -= TitleUnits(GetVideoQuality(), title);
    title->ClearSegment();
    int const count = dialog.GetVideoSegment(nullptr);
    if (count > 0) {
        std::vector<VideoSegment*> segments(count);
        dialog.GetVideoSegment(segments.data());
        for (VideoSegment const* segment : segments)
            title->AddSegment(segment->nBegin, segment->nEnd);
    }
    m_pTitleList->SetItemImage(row, kCutMarkerColumn, count > 0 ? kCutMarkerImage : kNoImage);
    m_dTotalMB += TitleUnits(GetVideoQuality(), title);

    // The title picture becomes the row's thumbnail, fitted as an opened title's is: the snapshot
    // is the picture as stored.
    wxImage picture;
    if (m_pTitleImages && !data->m_szTitlePicture.empty() && wxFileExists(data->m_szTitlePicture) &&
        picture.LoadFile(data->m_szTitlePicture, wxBITMAP_TYPE_BMP)) {
        m_pTitleImages->Add(wxBitmap(TitleShownPicture(picture, title->avInfo, m_pTitleImages->GetSize())));
        m_pTitleList->SetItemImage(row, kThumbnailColumn, m_pTitleImages->GetImageCount() - 1);
    }
    Refresh(true);
}
