#TITLE=HTML
#INFO
Common HTML pieces; ^! marks where the caret goes.
#SORT=y

#T=Page skeleton
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>^!</title>
</head>
<body>

</body>
</html>
#T=Link
<a href="^!"></a>
#T=Image
<img src="^!" alt="">
#T=Unordered list
<ul>
  <li>^!</li>
</ul>
#T=Table
<table>
  <tr>
    <th>^!</th>
  </tr>
  <tr>
    <td></td>
  </tr>
</table>
#T=Comment
<!-- ^! -->
#T=Form
<form action="^!" method="post">
  <input type="submit">
</form>
#T=Stylesheet link
<link rel="stylesheet" href="^!">
#T=Script
<script src="^!"></script>
#