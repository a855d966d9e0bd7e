#!/usr/bin/env bash
# Draws the installation's pictures (icons, backgrounds, the about box, the
# user picture and the menu-bar pictures) into install/bmp with ImageMagick.
# The results are committed; run again only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)/bmp
mkdir -p "$out"
font=DejaVu-Sans-Bold
[ -n "$(convert -list font | grep -i 'DejaVu-Sans-Bold')" ] || font=Helvetica-Bold

# A square glyph: coloured rounded tile with a short label.
tile() { # file size colour label
  local f=$1 s=$2 c=$3 t=$4 r=$(( $2 / 5 ))
  convert -size "${s}x${s}" xc:none -fill "$c" -stroke '#1d2b3a' -strokewidth 1 \
    -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $r,$r" \
    -fill white -stroke none -font "$font" -pointsize $(( s * 11 / 20 )) -gravity center \
    -annotate +0+0 "$t" -background '#ffffff' -alpha remove -alpha off -type TrueColor "BMP3:$out/$f"
}

# Menu bars of the main menu (24 and 16 pixel tiles; colour by popup).
while read -r file size colour label; do
  [ -z "$file" ] && continue
  tile "$file" "$size" "$colour" "$label"
done <<'LIST'
Business_24.BMP 24 #1f5fa8 AF
RContables24.BMP 24 #2e7d32 RC
Ubicacion24.BMP 24 #6a1b9a UB
QOR_PROS_MEN.BMP 24 #c62828 AD
Reportes.bmp 24 #ef6c00 R
Adm_Tablas15.BMP 24 #00838f T
QOR_CONFIGURA.BMP 24 #455a64 U
QOR_OTROS.BMP 24 #5d4037 O
application_add.BMP 16 #1f5fa8 +
application_Edit.BMP 16 #1f5fa8 M
application_Delete.BMP 16 #1f5fa8 -
Trans22.BMP 16 #1f5fa8 T
HojaLapiz_16.BMP 16 #1f5fa8 I
Rubros17.BMP 16 #2e7d32 R
Pantalla24.BMP 16 #2e7d32 B
Ubicacion18.BMP 16 #6a1b9a O
Qor_Responsable.BMP 16 #6a1b9a P
Deprecia18.BMP 16 #c62828 D
Calendario16.BMP 16 #c62828 C
Bara18.BMP 16 #c62828 i
QOR_act_represuru.BMP 16 #ef6c00 D
QOR_act_reprubro.BMP 16 #ef6c00 S
QOR_act_repalta.BMP 16 #ef6c00 A
QOR_act_repbaja.BMP 16 #ef6c00 B
QOR_Reporte.BMP 16 #ef6c00 T
QOR_act_repgasto.BMP 16 #ef6c00 G
QOR_act_repedif.BMP 16 #ef6c00 E
QOR_act_repofi.BMP 16 #ef6c00 O
QOR_act_reporteresp.BMP 16 #ef6c00 R
QOR_act_docbaja.BMP 16 #ef6c00 D
QOR_LISTS.BMP 16 #ef6c00 P
Qor_Proyecto.BMP 16 #00838f P
Qor_Division.BMP 16 #00838f D
Qor_Unidad.BMP 16 #00838f U
Qor_Ciudad.BMP 16 #00838f C
QOR_Oficina.BMP 16 #00838f O
QOR_dolar.BMP 16 #00838f $
QOR_UFV.BMP 16 #00838f V
QOR_act_pie.BMP 16 #00838f F
QOR_NEW_USUARIO.BMP 16 #455a64 N
QOR_ACCESOU.BMP 16 #455a64 A
QOR_RESPALDO.BMP 16 #455a64 R
qor_importa_24.BMP 16 #455a64 I
QOR_COMPANY.BMP 16 #455a64 E
QOR_MAN_INDICE.BMP 16 #5d4037 X
Editar_24.BMP 16 #5d4037 G
LIST

# Program icon: a blue tile with a white building outline, several sizes.
icon() { # file
  convert -size 64x64 xc:none -fill '#003a66' -draw 'roundrectangle 0,0 63,63 12,12' \
    -fill none -stroke white -strokewidth 4 -draw 'polyline 12,52 12,26 32,12 52,26 52,52' \
    -draw 'line 8,52 56,52' -strokewidth 3 -draw 'rectangle 26,36 38,52' \
    -define icon:auto-resize=64,48,32,16 "$out/$1"
}
icon ICONO.ICO
icon icono.ico
icon KELDORA.ICO
convert -size 64x64 xc:none -fill '#003a66' -draw 'roundrectangle 0,0 63,63 12,12' \
  -fill none -stroke white -strokewidth 4 -draw 'polyline 12,52 12,26 32,12 52,26 52,52' \
  -draw 'line 8,52 56,52' "PNG32:$out/icono0_2.png"

# Lock and key of the login (50 pixels).
convert -size 50x50 xc:none -fill none -stroke '#003a66' -strokewidth 5 -draw 'arc 13,4 37,30 180,360' \
  -stroke none -fill '#f2a900' -draw 'roundrectangle 8,20 42,46 5,5' \
  -fill '#003a66' -draw 'circle 25,31 25,35' -draw 'rectangle 23,33 27,41' "PNG32:$out/candado_llave_50.png"

# User picture of the new-user screen (44 pixels): head and shoulders.
convert -size 44x44 xc:'#dfecff' -fill '#2f5bae' -draw 'circle 22,15 22,6' \
  -draw 'ellipse 22,42 16,14 180,360' -type TrueColor "BMP3:$out/usuario_44.bmp"

# Main-window background: a calm blue gradient with the module's name.
convert -size 1600x900 gradient:'#f2f6fb'-'#9fb8d6' \
  -fill '#003a66' -font "$font" -pointsize 64 -gravity southeast -annotate +60+90 'Activos Fijos' \
  -fill '#2f5bae' -pointsize 28 -annotate +62+50 'Registro y valuación de bienes de uso' \
  -quality 88 "$out/FONDO_16_08_2021.JPG"

# About box picture.
convert -size 420x240 gradient:'#003a66'-'#2f5bae' \
  -fill white -font "$font" -pointsize 40 -gravity north -annotate +0+40 'VOLMINAR' \
  -pointsize 20 -annotate +0+100 'Activos Fijos' \
  -fill '#dfecff' -pointsize 13 -gravity south -annotate +0+24 'Registro, valuación y reportes de activos fijos' \
  -type TrueColor "BMP3:$out/acerca_de.bmp"

# Launcher picker background (517 × 966).
convert -size 517x966 gradient:'#003a66'-'#004080' \
  -fill white -font "$font" -pointsize 30 -gravity north -annotate +0+30 'Empresas y Gestiones' \
  "PNG24:$out/menu3_principal_517_966.png"
